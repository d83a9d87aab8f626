// One receipt to a receipt printer, the program talking to the printer itself against the same
// ESC/POS bytes through a raw CUPS queue (socket://127.0.0.1) in front of the same kind of
// emulated network printer. Two ends are timed: until the printer holds every byte, and until
// the print is confirmed (the printer's answer to GS r 1 after the cut; for CUPS, the job
// completed). The raw queue is added with lpadmin, so the program runs as root, against the
// CUPS daemon that scripts/cups.sh starts.

#include "BenchData.h"

#include "tests/common/ClosedPort.h"
#include "tests/common/ReceiptPrinter.h"
#include "tests/common/TwoWayPrinter.h"

#include "printing/CupsQueue.h"
#include "printing/Printing.h"
#include "printing/ReceiptTarget.h"
#include "shop/ShopSync.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"
#include "settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray ReceiptBytes()
{
    return EncodeEscPos(ComposeRollReceipt(BenchData::FullReceipt(), DefaultPaperColumns));
}

// The receipt printer at `port` as the print command reaches it, asked before and after the
// receipt when `askStatus`.
std::unique_ptr<ReceiptTarget> DirectTarget(quint16 port, bool askStatus)
{
    ReceiptPrinterSetup setup;
    setup.connection = ReceiptPrinterSetup::Connection::Network;
    setup.host = u"127.0.0.1"_s;
    setup.port = port;
    setup.askStatus = askStatus;
    return ReceiptTarget::For(setup, FontRecord{}, EscPosOptions{});
}

// Connected (and asked), sent, and followed to the printer's answer when asked.
PrintVerdict PrintBytes(ReceiptTarget &target, const QByteArray &bytes)
{
    target.checkReady();
    return target.follow(target.send({bytes, true, {}}, QString()));
}

EmulatedReceiptPrinter *RawPrinter = nullptr;
QString RawQueue;

void BM_DirectUntilHeld(benchmark::State &state)
{
    const QByteArray bytes = ReceiptBytes();
    TwoWayPrinter printer;
    qsizetype held = 0;
    for (auto _ : state) {
        PrintBytes(*DirectTarget(printer.port(), false), bytes);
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
        if (PrintBytes(*DirectTarget(printer.port(), true), bytes).confirmation
            != Confirmation::Confirmed)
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

// The emulated printer as this till's receipt printer, asked for its state before each print.
ReceiptPrinterSetup TwoWaySetup(const TwoWayPrinter &printer)
{
    ReceiptPrinterSetup setup;
    setup.connection = ReceiptPrinterSetup::Connection::Network;
    setup.host = u"127.0.0.1"_s;
    setup.port = printer.port();
    setup.askStatus = true;
    return setup;
}

// The whole print command to a receipt printer, from the boxes to the printer's confirmation:
// the pictures read and drawn (a 384x120 logo file and a QR code of a web address), the record
// written, the bytes encoded and sent. Arg 0: the plain receipt; 1: with the logo and the code.
void BM_PrintReceiptConfirmed(benchmark::State &state)
{
    QTemporaryDir folder;
    QImage logo(384, 120, QImage::Format_RGB32);
    logo.fill(Qt::white);
    for (int y = 10; y < 110; ++y) {
        for (int x = 20 + y; x < 200 + y; ++x)
            logo.setPixel(x, y, qRgb(x % 256, y * 2, 90));
    }
    const QString logoPath = folder.filePath(u"logo.png"_s);
    logo.save(logoPath);

    TwoWayPrinter printer;
    Settings settings;
    settings.receiptPrinter = TwoWaySetup(printer);
    if (state.range(0) == 1) {
        ReceiptContent &content = settings.receiptContent;
        content.logo = logoPath;
        content.qrText = u"https://example.com/pay?shop=1234&till=2"_s;
        content.qrCaption = u"扫码付款"_s;
        content.number = true;
    }
    SettingsStore store;
    store.set(settings);
    Printing printing(folder.filePath(u"receipts.db"_s), store);
    const ReceiptInput input = BenchData::FullReceipt();
    for (auto _ : state)
        printing.printReceipt(input, FontRecord{}, EscPosOptions{});
    state.counters["bytes"] = double(printer.printed().size()) / double(state.iterations());
}
BENCHMARK(BM_PrintReceiptConfirmed)
    ->ArgName("pictures")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// The print command with the counter taking payments, from the 收款 box's Enter (the payment
// facts given) to the printer's confirmation: the receipt with its 实收 / 找零 / 支付方式 lines and
// its payment record written in the receipt's transaction. Arg 0: without payment, as today.
void BM_PrintPaidReceiptConfirmed(benchmark::State &state)
{
    QTemporaryDir folder;
    TwoWayPrinter printer;
    Settings settings;
    settings.receiptPrinter = TwoWaySetup(printer);
    SettingsStore store;
    store.set(settings);
    Printing printing(folder.filePath(u"receipts.db"_s), store);
    ReceiptInput input = BenchData::FullReceipt();
    if (state.range(0) == 1)
        input.payment = PaymentLines{PaymentMethod::Cash, 100000, 100000 - 2490};
    for (auto _ : state)
        printing.printReceipt(input, FontRecord{}, EscPosOptions{});
}
BENCHMARK(BM_PrintPaidReceiptConfirmed)
    ->ArgName("payment")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// The same plain print with a shop server set up that cannot be reached (a closed port on
// 127.0.0.1) against none: the sync thread tries, fails and backs off while the cashier
// prints, and each print only nudges it. Arg 0: no [shop]; 1: the server unreachable.
void BM_PrintReceiptShop(benchmark::State &state)
{
    QTemporaryDir folder;
    TwoWayPrinter printer;
    ClosedPort closed;
    Settings settings;
    settings.receiptPrinter = TwoWaySetup(printer);
    SettingsStore store;
    store.set(settings);
    Printing printing(folder.filePath(u"receipts.db"_s), store);
    // Put together as the print commands module does.
    std::unique_ptr<ShopSync> sync;
    if (state.range(0) == 1) {
        const QMap<QString, QString> server{{u"host"_s, u"127.0.0.1"_s},
                                            {u"port"_s, QString::number(closed.port())},
                                            {u"dbname"_s, u"shop"_s},
                                            {u"user"_s, u"till"_s}};
        sync = std::make_unique<ShopSync>(printing.journalPath(), server, 1);
        sync->start();
        printing.setAfterRecord([&sync] { sync->nudge(); });
    }
    const ReceiptInput input = BenchData::FullReceipt();
    for (auto _ : state)
        printing.printReceipt(input, FontRecord{}, EscPosOptions{});
}
BENCHMARK(BM_PrintReceiptShop)
    ->ArgName("unreachable")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(5);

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
