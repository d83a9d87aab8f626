// Reading and writing printerset.ini with 10,000 and 100,000 products, in a temporary folder.

#include "BenchData.h"

#include "settings/Settings.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Gives both benchmarks the same two product counts; each run reads its own back through
// state.range(0).
void SizeArgs(benchmark::internal::Benchmark *b)
{
    b->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
}

// Called before the timed loops, so making the file is not measured. The file lives in `dir`, so
// the caller must keep that object alive while it uses the path.
QString FileWith(const QTemporaryDir &dir, int products)
{
    const QString path = dir.filePath(QStringLiteral("printerset.ini"));
    SaveSettingsFile(path, BenchData::ShopSettings(products));
    return path;
}

void BM_LoadSettingsFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = FileWith(dir, int(state.range(0)));
    for (auto _ : state) {
        // A fresh object each pass, so the size check counts the products of this load alone.
        Settings s;
        LoadSettingsFile(path, s);
        if (s.products.size() != state.range(0))
            state.SkipWithError("products lost");
        benchmark::DoNotOptimize(s);
    }
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_LoadSettingsFile)->Apply(SizeArgs);

// As the print command saves: over the file it loaded, with every product rewritten.
void BM_SaveSettingsFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = FileWith(dir, int(state.range(0)));
    Settings s = BenchData::ShopSettings(int(state.range(0)));
    for (auto _ : state) {
        // Changes the first price so that each pass saves settings that differ from those of the
        // pass before.
        s.products[0].unitPrice += 0.01;
        SaveSettingsFile(path, s);
    }
    // Read after the loop, so this is the size the last save left.
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SaveSettingsFile)->Apply(SizeArgs);

} // namespace

BENCHMARK_MAIN();
