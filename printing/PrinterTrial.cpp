#include "PrinterTrial.h"

#include "printing/CupsQueue.h"
#include "printing/PrinterLink.h"

#include "base/Error.h"
#include "receipt/TestSlip.h"

#include <QCoreApplication>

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
constexpr const char *SlipPrinted
    = QT_TRANSLATE_NOOP("PrinterTrial", "The receipt printer %1 printed the test page.");
constexpr const char *SlipSent
    = QT_TRANSLATE_NOOP("PrinterTrial", "The test page was sent to the receipt printer %1.");
constexpr const char *SlipUnconfirmed = QT_TRANSLATE_NOOP(
    "PrinterTrial",
    "The test page was sent to the receipt printer %1, but it did not say it printed it.");
constexpr const char *SlipPaperOut = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The receipt printer %1 ran out of paper during the test page.");
constexpr const char *PaperNearEnd = QT_TRANSLATE_NOOP("PrinterTrial", "Its paper is nearly out.");
constexpr const char *SlipQueued
    = QT_TRANSLATE_NOOP("PrinterTrial", "The test page went to the printer \"%1\" as job %2.");
constexpr const char *DrawnQueueSlip = QT_TRANSLATE_NOOP(
    "PrinterTrial", "The printer \"%1\" has a driver and prints receipts as pages: print a "
                    "normal receipt to try it.");
constexpr const char *SlipTitle = QT_TRANSLATE_NOOP("PrinterTrial", "Test page");

QString translated(const char *source)
{
    return QCoreApplication::translate("PrinterTrial", source);
}

ProbeResult probeQueue(const FoundPrinter &printer)
{
    ProbeResult result;
    result.reached = true;
    try {
        CupsQueue::CheckReady(printer.queue);
        result.ready = true;
        result.text = translated(printer.queue.raw ? RawQueueReady : DrawnQueueReady)
                          .arg(printer.queue.name);
    } catch (const XpError &e) {
        result.text = e.message();
    }
    return result;
}

QString slipOnQueue(const FoundPrinter &printer, const QByteArray &slip)
{
    if (!printer.queue.raw)
        return translated(DrawnQueueSlip).arg(printer.queue.name);
    CupsQueue::CheckReady(printer.queue);
    const int job = CupsQueue::SubmitJob(printer.queue.name, slip, CupsQueue::RawFormat,
                                         translated(SlipTitle));
    return translated(SlipQueued).arg(printer.queue.name).arg(job);
}

} // namespace

std::unique_ptr<PrinterLink> LinkTo(const FoundPrinter &printer)
{
    switch (printer.kind) {
    case FoundPrinter::Kind::Usb:
        return DevicePrinterLink(printer.device);
    case FoundPrinter::Kind::Network:
        return NetworkPrinterLink(printer.host, printer.port);
    case FoundPrinter::Kind::CupsQueue:
        break;
    }
    return nullptr;
}

ProbeResult ProbePrinter(const FoundPrinter &printer, const DirectTimeouts &timeouts)
{
    const std::unique_ptr<PrinterLink> link = LinkTo(printer);
    if (!link)
        return probeQueue(printer);
    ProbeResult result;
    try {
        link->open(timeouts.connect);
        result.reached = true;
        if (!link->canRead()) {
            result.text = translated(OneWayText).arg(link->name());
            return result;
        }
        const EscPosStatus::PrinterState state = AskPrinterState(*link, timeouts.answer);
        result.answers = true;
        result.text = BlockingStateText(link->name(), state);
        result.ready = result.text.isEmpty();
        if (result.ready)
            result.text
                = translated(state.paperNearEnd ? NearEndText : ReadyText).arg(link->name());
    } catch (const XpError &e) {
        result.text = e.message();
    }
    return result;
}

QString PrintTestSlip(const FoundPrinter &printer, int columns, bool drawer, bool askStatus,
                      const DirectTimeouts &timeouts)
{
    const QByteArray slip = EncodeTestSlip(columns, drawer);
    const std::unique_ptr<PrinterLink> link = LinkTo(printer);
    if (!link)
        return slipOnQueue(printer, slip);
    const DirectPrintResult result = PrintDirect(*link, slip, askStatus, timeouts);
    QString text;
    switch (result.confirmation) {
    case Confirmation::Confirmed:
        text = translated(SlipPrinted);
        break;
    case Confirmation::PaperRanOut:
        text = translated(SlipPaperOut);
        break;
    case Confirmation::NoAnswer:
        text = translated(SlipUnconfirmed);
        break;
    case Confirmation::NotAsked:
        text = translated(SlipSent);
        break;
    }
    text = text.arg(link->name());
    if (result.paperNearEnd && result.confirmation != Confirmation::PaperRanOut)
        text += u' ' + translated(PaperNearEnd);
    return text;
}

ReceiptPrinterSetup ReceiptPrinterSetupFor(const FoundPrinter &printer, bool askStatus)
{
    ReceiptPrinterSetup setup;
    switch (printer.kind) {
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
    setup.askStatus = askStatus;
    return setup;
}
