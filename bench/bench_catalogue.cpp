// Price look-up and the add command's catalogue update on catalogues of 1,000 to 100,000
// products. Each must cost the same whatever the catalogue's size.

#include "BenchData.h"

#include "entry/GoodsEntry.h"
#include "entry/ProductCatalogue.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <chrono>

namespace {

ProductCatalogue MakeCatalogue(int size)
{
    ProductCatalogue catalogue;
    for (const Product &product : BenchData::MakeProducts(size))
        catalogue.append(product);
    return catalogue;
}

// Names spread over the whole catalogue, each a fresh string as a typed name would be.
QStringList SampleNames(int size, int count = 1024)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int index = int((qint64(i) * 7919 * 13 + 17) % size);
        names.append(BenchData::ProductName(index)); // built anew, not shared
    }
    return names;
}

void SizeArgs(benchmark::internal::Benchmark *b)
{
    b->Arg(1'000)->Arg(10'000)->Arg(100'000);
}

void BM_Price(benchmark::State &state)
{
    const ProductCatalogue catalogue = MakeCatalogue(int(state.range(0)));
    const QStringList names = SampleNames(int(state.range(0)));
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalogue.price(names[i]));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_Price)->Apply(SizeArgs);

void BM_PriceUnknown(benchmark::State &state)
{
    const ProductCatalogue catalogue = MakeCatalogue(int(state.range(0)));
    const QString name = QStringLiteral(u"没有这个商品");
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.price(name));
}
BENCHMARK(BM_PriceUnknown)->Apply(SizeArgs);

// A product already listed takes the new price.
void BM_RememberExisting(benchmark::State &state)
{
    ProductCatalogue catalogue = MakeCatalogue(int(state.range(0)));
    const QStringList names = SampleNames(int(state.range(0)));
    qsizetype i = 0;
    double price = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GoodsEntry::RememberProduct(catalogue, names[i], price));
        i = (i + 1) % names.size();
        price += 0.01;
    }
}
BENCHMARK(BM_RememberExisting)->Apply(SizeArgs);

// A new product is appended. The catalogue is rebuilt (untimed) whenever it has grown by a
// tenth, so every size is measured near its nominal value.
void BM_RememberNew(benchmark::State &state)
{
    const int size = int(state.range(0));
    const Products base = BenchData::MakeProducts(size);
    const int growth = size / 10;
    QStringList fresh;
    fresh.reserve(growth);
    for (int i = 0; i < growth; ++i)
        fresh.append(QStringLiteral(u"新到货商品") + QString::number(i));

    ProductCatalogue catalogue;
    int added = growth;
    for (auto _ : state) {
        if (added == growth) {
            state.PauseTiming();
            catalogue.clear();
            for (const Product &product : base)
                catalogue.append(product);
            added = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(GoodsEntry::RememberProduct(catalogue, fresh[added], 9.9));
        ++added;
    }
}
BENCHMARK(BM_RememberNew)->Apply(SizeArgs);

// The one add in a doubling that grows the name index (when the catalogue reaches a power of
// two): the index is rebuilt, so this add alone costs in proportion to the catalogue. 100,000
// is a size where nothing grows, for comparison. Each add is timed alone.
void BM_RememberNewIndexGrows(benchmark::State &state)
{
    const Products base = BenchData::MakeProducts(int(state.range(0)));
    const QString name = QStringLiteral(u"新到货商品");
    for (auto _ : state) {
        ProductCatalogue catalogue;
        for (const Product &product : base)
            catalogue.append(product);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GoodsEntry::RememberProduct(catalogue, name, 9.9));
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}
BENCHMARK(BM_RememberNewIndexGrows)
    ->Arg(1 << 10)
    ->Arg(1 << 14)
    ->Arg(1 << 17)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(30);

GoodsEntry::AddInput TypicalAdd(const QString &name)
{
    return {name, QStringLiteral("12.5"), QStringLiteral("3"), QStringLiteral("37.50"),
            QStringLiteral("120.00")};
}

// Converting the boxes and formatting the goods line; the catalogue plays no part.
void BM_PrepareAdd(benchmark::State &state)
{
    const GoodsEntry::AddInput input = TypicalAdd(BenchData::ProductName(42));
    for (auto _ : state)
        benchmark::DoNotOptimize(GoodsEntry::PrepareAdd(input));
}
BENCHMARK(BM_PrepareAdd);

// The add command's whole core part: prepare the line and remember the price of a listed
// product.
void BM_AddCommand(benchmark::State &state)
{
    ProductCatalogue catalogue = MakeCatalogue(int(state.range(0)));
    QList<GoodsEntry::AddInput> inputs;
    for (const QString &name : SampleNames(int(state.range(0)), 256))
        inputs.append(TypicalAdd(name));
    qsizetype i = 0;
    for (auto _ : state) {
        const GoodsEntry::AddLine line = GoodsEntry::PrepareAdd(inputs[i]);
        benchmark::DoNotOptimize(
            GoodsEntry::RememberProduct(catalogue, inputs[i].name, line.price));
        i = (i + 1) % inputs.size();
    }
}
BENCHMARK(BM_AddCommand)->Apply(SizeArgs);

} // namespace

BENCHMARK_MAIN();
