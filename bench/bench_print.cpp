// A receipt printed to the default printer: the time from the call until the job has been
// handed to the print system, through the program's print path (text channel, GBK, the
// print font, the receipt drawn as a PDF in memory and submitted through libcups) against a
// bare QPainter job on a QPrinter that draws the same lines (Qt's own path to CUPS). Needs a
// default printer (scripts/cups.sh provides a cups-pdf one); every iteration submits a real
// job. BM_PrintCommand times the whole print button on the main window; BM_PrintRecorded
// against BM_PrintUnrecorded gives what the receipt journal adds to a print. BM_RawReceiptJob
// sends the same receipt to a receipt printer instead: ESC/POS bytes as a raw job on a raw
// queue that this program adds (lpadmin, so as root) in front of an emulated network printer.
// The BM_Follow* ones go on until CUPS says the job is done (CupsQueue::FollowJob): how long a
// cashier waits for a confirmed print.

#include "BenchData.h"

#include "tests/app/WindowControls.h"
#include "tests/common/ReceiptPrinter.h"

#include "app/Application.h"
#include "platform/Desktop.h"
#include "app/MainWindow.h"
#include "printing/CupsQueue.h"
#include "settings/FontMapping.h"
#include "printing/Printer.h"
#include "printing/Printing.h"
#include "printing/ReceiptTarget.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"
#include "settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdint>
#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

FontRecord PrintFont()
{
    FontRecord font;
    font.name = u"WenQuanYi Zen Hei Mono"_s;
    font.setSize(10);
    return font;
}

QString Receipt()
{
    return ComposeReceipt(BenchData::FullReceipt());
}

// The default queue with no job left to print. cups-pdf takes about half a second a job, and
// every benchmark submits dozens: without this their conversions would run during the next
// benchmark's timing, the scheduler would refuse jobs past its limit of active jobs, and a
// followed job would wait behind them (and be cancelled after `undelivered`, as a job behind a
// stuck one is). Called before a benchmark's timed loop.
void waitForEmptyQueue(benchmark::State &state)
{
    const QString queue = QPrinterInfo::defaultPrinter().printerName();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(15);
    QString jobs;
    while (RawQueues::Run(u"lpstat"_s, {u"-o"_s, queue}, &jobs) && !jobs.trimmed().isEmpty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError("the default queue still has jobs to print");
            return;
        }
        QThread::msleep(200);
    }
}

void BM_PrintText(benchmark::State &state)
{
    waitForEmptyQueue(state);
    const QString text = Receipt();
    const FontRecord font = PrintFont();
    for (auto _ : state)
        PrintText(text, font);
}
BENCHMARK(BM_PrintText)->Unit(benchmark::kMillisecond)->Iterations(20);

// The raw queue of BM_RawReceiptJob and the printer behind it; set up by main().
EmulatedReceiptPrinter *RawPrinter = nullptr;
QString RawQueue;

// Encoding the receipt and handing it to CUPS as a raw job, until CUPS has taken it (as for
// BM_PrintText); the emulated printer takes the jobs in the background.
void BM_RawReceiptJob(benchmark::State &state)
{
    if (RawQueue.isEmpty()) {
        state.SkipWithError("no raw queue (lpadmin needs root)");
        return;
    }
    const QString text = Receipt();
    const qsizetype before = RawPrinter->jobs().size();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray job = EncodeEscPos(text);
        CupsQueue::SubmitJob(RawQueue, job, CupsQueue::RawFormat);
        bytes = job.size();
    }
    state.counters["bytes"] = double(bytes);
    const int sent = int(before + state.iterations());
    if (!RawPrinter->waitForJobs(sent, std::chrono::seconds(120)))
        state.SkipWithError("the emulated printer did not get every job");
}
BENCHMARK(BM_RawReceiptJob)->Unit(benchmark::kMillisecond)->Iterations(20);

// Encoding alone, for the share of the raw job that is the program's own.
void BM_EncodeEscPos(benchmark::State &state)
{
    const QString text = Receipt();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeEscPos(text));
}
BENCHMARK(BM_EncodeEscPos)->Unit(benchmark::kMicrosecond);

// The same lines drawn straight onto a painter, one per line feed.
void BM_BarePainterJob(benchmark::State &state)
{
    waitForEmptyQueue(state);
    const QStringList lines = Receipt().remove(u'\r').split(u'\n');
    const QFont font = ToQFont(PrintFont());
    for (auto _ : state) {
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        QPainter painter(&printer);
        painter.setFont(font);
        const QFontMetrics metrics = painter.fontMetrics();
        int y = metrics.ascent();
        for (const QString &line : lines) {
            painter.drawText(0, y, line);
            y += metrics.height() + 2;
        }
        painter.end();
    }
}
BENCHMARK(BM_BarePainterJob)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the print asks CUPS before every job: the default queue's facts.
void BM_ReadyDefaultQueue(benchmark::State &state)
{
    for (auto _ : state) {
        CupsQueueFacts queue = CupsQueue::ReadyDefaultQueue();
        benchmark::DoNotOptimize(queue);
    }
}
BENCHMARK(BM_ReadyDefaultQueue)->Unit(benchmark::kMillisecond);

// Drawing the receipt as the PDF of a job, without submitting it.
void BM_DrawJob(benchmark::State &state)
{
    const QString queue = QPrinterInfo::defaultPrinter().printerName();
    const QString text = Receipt();
    const FontRecord font = PrintFont();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = DrawJob(queue, text, font).pdf.size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_DrawJob)->Unit(benchmark::kMillisecond)->Iterations(20);

// Following a job to its end, polling every state.range(0) ms: the drawn job on the default
// (cups-pdf) queue, and the raw job on the emulated receipt printer.
FollowLimits pollingEvery(std::int64_t ms)
{
    FollowLimits limits;
    limits.poll = std::chrono::milliseconds(ms);
    return limits;
}

void BM_FollowDrawnJob(benchmark::State &state)
{
    const QString text = Receipt();
    const FontRecord font = PrintFont();
    const FollowLimits limits = pollingEvery(state.range(0));
    waitForEmptyQueue(state);
    for (auto _ : state) {
        const auto target = ReceiptTarget::For(ReceiptPrinterSetup{}, font, EscPosOptions{});
        target->checkReady();
        const SentJob job = target->send(target->render(text, {}), QString());
        const JobOutcome outcome = CupsQueue::FollowJob(target->name(), job.jobId, limits);
        if (outcome.result != JobOutcome::Printed)
            state.SkipWithError(qPrintable(outcome.reason));
    }
}
BENCHMARK(BM_FollowDrawnJob)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(50)->Arg(200);

void BM_FollowRawJob(benchmark::State &state)
{
    if (RawQueue.isEmpty()) {
        state.SkipWithError("no raw queue (lpadmin needs root)");
        return;
    }
    const QString text = Receipt();
    const FollowLimits limits = pollingEvery(state.range(0));
    for (auto _ : state) {
        const int id = CupsQueue::SubmitJob(RawQueue, EncodeEscPos(text), CupsQueue::RawFormat);
        const JobOutcome outcome = CupsQueue::FollowJob(RawQueue, id, limits);
        if (outcome.result != JobOutcome::Printed)
            state.SkipWithError(qPrintable(outcome.reason));
    }
}
BENCHMARK(BM_FollowRawJob)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(50)->Arg(200);

// The print of a receipt with its journal record (the print command's path) against the same
// print without one, in the same run: what recording costs. The journal starts empty.
void BM_PrintRecorded(benchmark::State &state)
{
    waitForEmptyQueue(state);
    QTemporaryDir dir;
    const SettingsStore settings;
    Printing printing(dir.filePath(u"receipts.db"_s), settings);
    const ReceiptInput input = BenchData::FullReceipt();
    const FontRecord font = PrintFont();
    for (auto _ : state)
        printing.printReceipt(input, font, EscPosOptions{});
}
BENCHMARK(BM_PrintRecorded)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);

// The same print as the print command makes it: the question comes once CUPS took the job and
// it is moving, and the record is settled by CUPS's verdict in the background. Timed until
// the print returns (the question); between prints, outside the timing, the follow is let
// finish, and every record must have settled as printed.
void BM_PrintRecordedToQuestion(benchmark::State &state)
{
    waitForEmptyQueue(state);
    QTemporaryDir dir;
    const SettingsStore settings;
    Printing printing(dir.filePath(u"receipts.db"_s), settings);
    printing.setFollowInBackground(true);
    const ReceiptInput input = BenchData::FullReceipt();
    const FontRecord font = PrintFont();
    for (auto _ : state) {
        printing.printReceipt(input, font, EscPosOptions{});
        state.PauseTiming();
        while (printing.followingInBackground() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        state.ResumeTiming();
    }
    const QList<DayRow> rows = printing.journal().dayRows(QDate::currentDate());
    for (const DayRow &row : rows) {
        if (row.state != RecordState::Printed)
            state.SkipWithError("a record did not settle as printed");
    }
}
BENCHMARK(BM_PrintRecordedToQuestion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(9);

void BM_PrintUnrecorded(benchmark::State &state)
{
    waitForEmptyQueue(state);
    const ReceiptInput input = BenchData::FullReceipt();
    const FontRecord font = PrintFont();
    for (auto _ : state) {
        const auto target = ReceiptTarget::For(ReceiptPrinterSetup{}, font, EscPosOptions{});
        target->checkReady();
        target->send(target->render(ComposeReceipt(input), {}), QString());
    }
}
BENCHMARK(BM_PrintUnrecorded)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9);

// The whole print command on the real window: save the settings file (1,000 products), compose
// the receipt, hand the job to the print system, and the question after it (answered No).
class AnswerNo final : public Desktop
{
public:
    bool askYesNo(const QString &, bool) override { return false; }
    void showInfo(const QString &) override {}
    void showError(const QString &text) override { errors.append(text); }
    void showWarning(const QString &text) override { errors.append(text); }
    bool openUrl(const QString &) override { return true; }
    int drawZeroToNine() override { return 0; }
    std::optional<PickedFont> chooseFont(const QFont &, const QColor &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const QString &) override { return std::nullopt; }
    QStringList errors;
};

void BM_PrintCommand(benchmark::State &state)
{
    waitForEmptyQueue(state);
    AnswerNo desktop;
    SetDesktop(&desktop);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"printerset.ini"_s);
    Settings settings;
    for (int i = 0; i < 1000; ++i)
        settings.products.append({u"商品%1"_s.arg(i), 1.5 + i});
    settings.merchant.name = u"星光咖啡馆"_s;
    settings.margins.leadingSpaces = u"2"_s;
    settings.margins.blankBefore = u"3"_s;
    settings.margins.blankAfter = u"3"_s;
    SaveSettingsFile(path, settings);

    MainWindow window(path);
    const ControlsOf controls(window);
    controls.productBox()->setCurrentIndex(7);
    controls.quantityEdit()->setText(u"2"_s);
    controls.amountEdit()->setText(u"17.00"_s);
    controls.addButton()->click();
    QPushButton *print = controls.printButton();
    for (auto _ : state)
        print->click();
    SetDesktop(nullptr);
    if (!desktop.errors.isEmpty())
        state.SkipWithError(qPrintable(desktop.errors.first()));
}
BENCHMARK(BM_PrintCommand)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetUpApplication();
    if (QPrinterInfo::defaultPrinter().isNull()) {
        std::fprintf(stderr, "No default printer; source scripts/cups.sh and run cups_start.\n");
        return 1;
    }
    EmulatedReceiptPrinter printer;
    const QString queue = u"xiaopiao-bench-raw-%1"_s.arg(QCoreApplication::applicationPid());
    if (printer.port() != 0 && RawQueues::Create(queue, printer.port())) {
        RawPrinter = &printer;
        RawQueue = queue;
    }
    benchmark::Initialize(&argc, argv);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    benchmark::Shutdown();
    if (!RawQueue.isEmpty()) {
        RawQueues::Run(u"cancel"_s, {u"-a"_s, RawQueue});
        RawQueues::Delete(RawQueue);
    }
    return status;
}
