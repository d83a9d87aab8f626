// A very long product name (a paste gone wrong) through the whole print path but the printer:
// composed for 80 mm paper, wrapped by the text channel and encoded as ESC/POS, and the same
// drawn as a PDF page as a printer with a driver gets it. Both must stay linear in the name's
// length: the window waits for them.

#include "BenchData.h"

#include "printing/Printer.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QLocale>
#include <QPdfWriter>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The full receipt with a first product named by `length` characters, Chinese and ASCII mixed.
ReceiptInput longNameReceipt(qsizetype length)
{
    ReceiptInput input = BenchData::FullReceipt();
    const QString unit = u"康师傅冰红茶500ml装"_s;
    input.lines[0].cells[GoodsLine::Name] = unit.repeated(length / unit.size() + 1).left(length);
    return input;
}

void BM_LongNameOnTheRoll(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const ReceiptInput input = longNameReceipt(state.range(0));
    for (auto _ : state) {
        const QByteArray out
            = EncodeEscPos(ComposeRollReceipt(input, DefaultPaperColumns), EscPosOptions{});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongNameOnTheRoll)
    ->ArgName("characters")
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// On an A4 page at 1200 dpi in the receipt's default font, as the print preview draws it.
void BM_LongNameOnThePage(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString text = ComposeReceipt(longNameReceipt(state.range(0)));
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        DrawText(writer, text, FontRecord{}, u"bench"_s);
        benchmark::DoNotOptimize(pdf.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongNameOnThePage)
    ->ArgName("characters")
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
