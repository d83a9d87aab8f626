// One receipt to a receipt printer, the program talking to the printer itself against the same
// ESC/POS bytes through a raw CUPS queue (socket://127.0.0.1) in front of the same kind of
// emulated network printer. Two ends are timed: until the printer holds every byte, and until
// the print is confirmed (the printer's answer to GS r 1 after the cut; for CUPS, the job
// completed). The raw queue is added with lpadmin, so the program runs as root, against the
// CUPS daemon that scripts/cups.sh starts.

#include "BenchData.h"

#include "tests/common/ReceiptPrinter.h"
#include "tests/common/TwoWayPrinter.h"

#include "printing/CupsQueue.h"
#include "printing/DirectPrint.h"
#include "printing/PrinterLink.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray ReceiptBytes()
{
    return EncodeEscPos(ComposeRollReceipt(BenchData::FullReceipt(), DefaultPaperColumns));
}

EmulatedReceiptPrinter *RawPrinter = nullptr;
QString RawQueue;

void BM_DirectUntilHeld(benchmark::State &state)
{
    const QByteArray bytes = ReceiptBytes();
    TwoWayPrinter printer;
    qsizetype held = 0;
    for (auto _ : state) {
        const auto link = NetworkPrinterLink(u"127.0.0.1"_s, printer.port());
        PrintDirect(*link, bytes, false);
        held += bytes.size();
        if (!printer.waitForPrintedSize(held, 10s))
            state.SkipWithError("the printer did not get the receipt");
    }
}
BENCHMARK(BM_DirectUntilHeld)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_DirectConfirmed(benchmark::State &state)
{
    const QByteArray bytes = ReceiptBytes();
    TwoWayPrinter printer;
    for (auto _ : state) {
        const auto link = NetworkPrinterLink(u"127.0.0.1"_s, printer.port());
        if (PrintDirect(*link, bytes, true).confirmation != Confirmation::Confirmed)
            state.SkipWithError("the printer did not confirm");
    }
}
BENCHMARK(BM_DirectConfirmed)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_CupsRawUntilHeld(benchmark::State &state)
{
    const QByteArray bytes = ReceiptBytes();
    for (auto _ : state) {
        const int before = int(RawPrinter->jobs().size());
        CupsQueue::SubmitJob(RawQueue, bytes, CupsQueue::RawFormat);
        if (!RawPrinter->waitForJobs(before + 1, 60s))
            state.SkipWithError("the printer did not get the receipt");
    }
}
BENCHMARK(BM_CupsRawUntilHeld)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CupsRawConfirmed(benchmark::State &state)
{
    const QByteArray bytes = ReceiptBytes();
    FollowLimits limits;
    limits.poll = 20ms;
    for (auto _ : state) {
        const int job = CupsQueue::SubmitJob(RawQueue, bytes, CupsQueue::RawFormat);
        if (CupsQueue::FollowJob(RawQueue, job, limits).result != JobOutcome::Printed)
            state.SkipWithError("the job did not complete");
    }
}
BENCHMARK(BM_CupsRawConfirmed)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EmulatedReceiptPrinter printer;
    RawPrinter = &printer;
    RawQueue = u"xiaopiao-bench-direct-%1"_s.arg(QCoreApplication::applicationPid());
    if (!RawQueues::Create(RawQueue, printer.port())) {
        std::fprintf(stderr, "bench_direct: lpadmin cannot add the raw queue\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RawQueues::Delete(RawQueue);
    return 0;
}
