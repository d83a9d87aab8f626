/*
 * Checks a printer the set-up found, or sends it a test page, and puts the outcome into sentences
 * for the user. Both ways start from targetFor(), which builds the ReceiptTarget to work on.
 * Probing turns the target's readiness into a ProbeResult and, for a ready CUPS queue, may also
 * connect to the network printer behind it. Printing calls checkReady(), send() and, except for a
 * queue, follow(), in that order. Nothing is kept from one call to the next.
 */
#include "PrinterTrial.h"

#include "printing/PrinterLink.h"
#include "printing/ReceiptTarget.h"

#include "base/Concat.h"
#include "base/Error.h"
#include "receipt/TestSlip.h"

#include <QCoreApplication>
#include <QUrl>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Every message this file shows, translated in the context "PrinterTrial"; %1 names the
// printer.
constexpr const char *ReadyText
    = QT_TRANSLATE_NOOP("PrinterTrial", "The receipt printer %1 answers: it is ready.");
constexpr const char *NearEndText = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The receipt printer %1 answers: it is ready, but its paper is nearly out.");
constexpr const char *OneWayText = QT_TRANSLATE_NOOP(
    "PrinterTrial",
    "The receipt printer %1 takes data but cannot answer: its state cannot be asked.");
constexpr const char *RawQueueReady = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The printer \"%1\" is ready; it has no driver and gets receipts as ESC/POS.");
constexpr const char *DrawnQueueReady = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The printer \"%1\" is ready; it has a driver and prints receipts as pages.");
// A queue's printer behind CUPS: one on the network (socket://) is tried; others cannot be asked.
constexpr const char *BehindReached
    = QT_TRANSLATE_NOOP("PrinterTrial", "The printer behind it, %1, can be reached.");
// Here %1 is the queue, %2 the printer's host and port, and %3 the message of the error that was
// caught.
constexpr const char *BehindUnreachable = QT_TRANSLATE_NOOP(
    "PrinterTrial",
    "The queue \"%1\" takes jobs, but the printer behind it, %2, cannot be reached: %3");
constexpr const char *CannotAsk
    = QT_TRANSLATE_NOOP("PrinterTrial", "The printer itself cannot be asked.");
constexpr const char *SlipPrinted
    = QT_TRANSLATE_NOOP("PrinterTrial", "The receipt printer %1 printed the test page.");
constexpr const char *SlipSent
    = QT_TRANSLATE_NOOP("PrinterTrial", "The test page was sent to the receipt printer %1.");
constexpr const char *SlipUnconfirmed = QT_TRANSLATE_NOOP(
    "PrinterTrial",
    "The test page was sent to the receipt printer %1, but it did not say it printed it.");
constexpr const char *SlipPaperOut = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The receipt printer %1 ran out of paper during the test page.");
// Takes no printer name, because it is appended to a sentence that has already given it.
constexpr const char *PaperNearEnd = QT_TRANSLATE_NOOP("PrinterTrial", "Its paper is nearly out.");
constexpr const char *SlipQueued
    = QT_TRANSLATE_NOOP("PrinterTrial", "The test page went to the printer \"%1\" as job %2.");
constexpr const char *DrawnQueueSlip = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The printer \"%1\" has a driver and prints receipts as pages: print a "
                    "normal receipt to try it.");
constexpr const char *SlipTitle = QT_TRANSLATE_NOOP("PrinterTrial", "Test page");

// The constants are only marked for translation; looking them up at each use gives the language in
// force at that moment. Only texts marked under the same context are found.
QString translated(const char *source)
{
    return QCoreApplication::translate("PrinterTrial", source);
}

// The target a receipt to `printer` would go to; a receipt printer asked for its state when
// `askStatus`.
std::unique_ptr<ReceiptTarget> targetFor(const FoundPrinter &printer, bool askStatus,
                                         const DirectTimeouts &timeouts)
{
    // A queue is passed with its facts, because the setup made by ReceiptPrinterSetupFor() says
    // only "Cups" and not which queue. Without this branch the queue chosen in the dialog could
    // not be told from another.
    if (printer.kind == FoundPrinter::Kind::CupsQueue)
        return ReceiptTarget::ForQueue(printer.queue, FontRecord{}, EscPosOptions{});
    return ReceiptTarget::For(ReceiptPrinterSetupFor(printer, askStatus), FontRecord{},
                              EscPosOptions{}, timeouts);
}

// The host and port of a queue's network printer (socket://host[:port]); nullopt for any other
// device.
std::optional<std::pair<QString, quint16>> socketDevice(const QString &deviceUri)
{
    const QUrl url(deviceUri);
    // A socket device on host "till" gives ("till", 9100), and with port 9101 written out ("till",
    // 9101). An empty URI or another scheme, such as usb, gives nullopt.
    if (url.scheme() != u"socket" || url.host().isEmpty())
        return std::nullopt;
    return std::pair{url.host(), quint16(url.port(9100))};
}

// A ready queue: its network printer tried, or said to be beyond asking.
ProbeResult probeBehindQueue(const CupsQueueFacts &queue, ProbeResult ready,
                             const DirectTimeouts &timeouts)
{
    const auto device = socketDevice(queue.deviceUri);
    if (!device) {
        // Without a network address there is nothing to connect to, so the result stays ready and
        // the text says how far the check went.
        ready.text = JoinSentences(ready.text, translated(CannotAsk));
        return ready;
    }
    // Made outside the try block, because the handler below needs its name too.
    const std::unique_ptr<PrinterLink> link = NetworkPrinterLink(device->first, device->second);
    try {
        // Connecting is the whole test: no byte is sent, so nothing prints, and closing at once
        // leaves the printer free for others.
        link->open(timeouts.connect);
        link->close();
        ready.text = JoinSentences(ready.text, translated(BehindReached).arg(link->name()));
    } catch (const XpError &e) {
        // Only ready is withdrawn. reached and answers keep what the queue's readiness gave, since
        // CUPS itself did respond.
        ready.ready = false;
        ready.text = translated(BehindUnreachable).arg(queue.name, link->name(), e.message());
    }
    return ready;
}

// What a receipt printer said after the test page.
QString slipVerdictText(const ReceiptTarget &target, const PrintVerdict &verdict)
{
    // This first value is the text for NotAsked, whose case below leaves it alone.
    const char *said = SlipSent;
    switch (verdict.confirmation) {
    case Confirmation::Confirmed:
        said = SlipPrinted;
        break;
    case Confirmation::PaperRanOut:
        said = SlipPaperOut;
        break;
    case Confirmation::NoAnswer:
        said = SlipUnconfirmed;
        break;
    case Confirmation::NotAsked:
        break;
    }
    QString text = translated(said).arg(target.name());
    // An unknown paper state counts as not near the end. After PaperRanOut the remark is left out,
    // as the paper is already gone.
    if (verdict.paperNearEnd.value_or(false) && verdict.confirmation != Confirmation::PaperRanOut)
        text = JoinSentences(text, translated(PaperNearEnd));
    return text;
}

} // namespace

ProbeResult ProbePrinter(const FoundPrinter &printer, const DirectTimeouts &timeouts)
{
    // The state is asked for here whatever the set-up will later choose for receipts, as the
    // answer shows whether asking works at all.
    const std::unique_ptr<ReceiptTarget> target = targetFor(printer, true, timeouts);
    const Readiness readiness = target->readiness();
    ProbeResult result;
    result.reached = readiness.reached;
    result.answers = readiness.answers;
    result.statusBytes = readiness.statusBytes;
    // Comes first, so that a problem is told in the target's own words for every kind of printer;
    // ready keeps its default, false.
    if (!readiness.ready) {
        result.text = readiness.problem;
    } else if (printer.kind == FoundPrinter::Kind::CupsQueue) {
        result.ready = true;
        result.text
            = translated(printer.queue.raw ? RawQueueReady : DrawnQueueReady).arg(target->name());
        // Goes in by value and comes back with a longer text; ready may turn false if the printer
        // behind the queue does not accept a connection.
        result = probeBehindQueue(printer.queue, result, timeouts);
    } else if (!readiness.answers) {
        // The target raised no problem, but no answer came either, so ready stays false and only
        // the text says that it takes data.
        result.text = translated(OneWayText).arg(target->name());
    } else {
        result.ready = true;
        // Paper that is nearly out changes the wording only: the printer still counts as ready.
        result.text
            = translated(readiness.paperNearEnd ? NearEndText : ReadyText).arg(target->name());
    }
    return result;
}

QString PrintTestSlip(const FoundPrinter &printer, int columns, bool drawer, bool askStatus,
                      const DirectTimeouts &timeouts, CodePage::Encoding encoding)
{
    const std::unique_ptr<ReceiptTarget> target = targetFor(printer, askStatus, timeouts);
    // A target that is no roll prints drawn pages. Returning before checkReady() means that such a
    // queue is neither asked nor sent anything.
    if (!target->roll())
        return translated(DrawnQueueSlip).arg(target->name());
    // Its result comes by exception alone, so a printer that is not ready stops the test before
    // any byte is sent.
    target->checkReady();
    // The slip is already encoded for the printer, so it is marked raw and goes out without the
    // target's render().
    const PrinterDocument slip{EncodeTestSlip(columns, drawer, encoding), true, {}};
    const SentJob sent = target->send(slip, translated(SlipTitle));
    // CUPS's taking the job is news enough: the page shows what came out.
    if (target->kind() == ReceiptTarget::Kind::RawQueue)
        return translated(SlipQueued).arg(target->name()).arg(sent.jobId);
    // Only printers reached directly get this far; follow() supplies the verdict that is put into
    // words.
    return slipVerdictText(*target, target->follow(sent));
}

ReceiptPrinterSetup ReceiptPrinterSetupFor(const FoundPrinter &printer, bool askStatus)
{
    ReceiptPrinterSetup setup;
    switch (printer.kind) {
    // Leaves early, so askStatus, device, host and port keep the defaults of the setup whatever
    // the caller passed.
    case FoundPrinter::Kind::CupsQueue:
        setup.connection = ReceiptPrinterSetup::Connection::Cups;
        return setup; // CUPS says whether a job was taken; the printer is not asked
    case FoundPrinter::Kind::Usb:
        setup.connection = ReceiptPrinterSetup::Connection::Usb;
        setup.device = printer.device;
        break;
    case FoundPrinter::Kind::Network:
        setup.connection = ReceiptPrinterSetup::Connection::Network;
        setup.host = printer.host;
        setup.port = printer.port;
        break;
    }
    // Reached by USB and network printers alone. A network printer on host "till" and port 9100
    // thus gets its connection, host, port and askStatus, while device keeps its default.
    setup.askStatus = askStatus;
    return setup;
}
