// The receipt core: composing a whole receipt (every conversion, the padding of five goods
// lines, the total in capitals), the capital numerals alone and the byte-width padding.

#include "receipt/Capitals.h"
#include "receipt/Receipt.h"
#include "receipt/TextWidth.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <array>

using namespace Qt::StringLiterals;

namespace {

ReceiptInput FullReceipt()
{
    ReceiptInput in;
    in.leadingSpaces = u"2"_s;
    in.blankBefore = u"3"_s;
    in.blankAfter = u"5"_s;
    in.merchantName = u"星光咖啡馆"_s;
    in.date = QDate(2013, 7, 24);
    in.operatorName = u"张三"_s;
    in.rows[0] = {u"康师傅冰红茶"_s, u"3.50"_s, u"2.00"_s, u"7.00"_s};
    in.rows[1] = {u"农夫山泉矿泉水550ml"_s, u"2.00"_s, u"12.00"_s, u"24.00"_s};
    in.rows[2] = {u"特浓意式咖啡双份加奶泡糖"_s, u"36.00"_s, u"1.00"_s, u"36.00"_s};
    in.rows[3] = {u"Cola可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s};
    in.rows[4] = {u"达利园蛋黄派"_s, u"12.80"_s, u"1.00"_s, u"12.80"_s};
    in.total = u"82.80"_s;
    in.address = u"昆明市人民中路1号"_s;
    in.phone = u"0871-1234567"_s;
    in.closing = u"谢谢惠顾，欢迎再来！"_s;
    return in;
}

void BM_ComposeReceipt(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const ReceiptInput input = FullReceipt();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeReceipt(input));
}
BENCHMARK(BM_ComposeReceipt);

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
