// The receipt core: composing a whole receipt (every conversion, the padding of five goods
// lines, the total in capitals), the same laid out for a receipt printer's roll, the capital
// numerals alone and the byte-width padding.

#include "BenchData.h"

#include "receipt/Capitals.h"
#include "receipt/Receipt.h"
#include "receipt/TextWidth.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <array>

using namespace Qt::StringLiterals;

namespace {

void BM_ComposeReceipt(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const ReceiptInput input = BenchData::FullReceipt();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeReceipt(input));
}
BENCHMARK(BM_ComposeReceipt);

// The same receipt laid out for 58 mm paper (32 columns), where every rule, the headings and
// every goods line are laid out again.
void BM_ComposeRollReceipt(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const ReceiptInput input = BenchData::FullReceipt();
    const int columns = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeRollReceipt(input, columns));
}
BENCHMARK(BM_ComposeRollReceipt)->ArgName("columns")->Arg(32);

void BM_AmountInCapitals(benchmark::State &state)
{
    const std::array<double, 6> amounts
        = {24.0, 82.80, 1234.5, 16409.02, 99999999.99, 1234567890123.0};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmountInCapitals(amounts[i]));
        i = (i + 1) % amounts.size();
    }
}
BENCHMARK(BM_AmountInCapitals);

void BM_PadToWidth(benchmark::State &state)
{
    const QString text = state.range(0) ? u"农夫山泉矿泉水"_s : u"12.80"_s;
    const int width = state.range(0) ? 20 : 7;
    const bool right = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PadToWidth(text, width, u' ', right));
}
BENCHMARK(BM_PadToWidth)->ArgName("chinese")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
