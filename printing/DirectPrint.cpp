/*
 * Puts two questions to a printer over its PrinterLink: its state before a receipt, and its paper
 * after one. Both pass through ask(), which writes one request and waits for an answer of the
 * wanted kind. Silence means different things: AskPrinterState throws, AskPaperAfterReceipt
 * returns nullopt. Nothing is kept between calls.
 */
#include "DirectPrint.h"

#include "printing/PrinterLink.h"

#include "base/Error.h"

#include <QCoreApplication>

using namespace EscPosStatus;

namespace {

QString translated(const char *source)
{
    return QCoreApplication::translate("DirectPrint", source);
}

// Sends one request and reads its answer of `kind`.
std::optional<quint8> ask(PrinterLink &link, QByteArrayView request, Answer kind,
                          std::chrono::milliseconds timeout, std::chrono::milliseconds writeTimeout)
{
    link.write(request, writeTimeout);
    QByteArray received;
    std::optional<quint8> answer;
    link.read(
        received,
        [&](const QByteArray &bytes) {
            // TakeAnswer works on a copy because the callback's bytes are const; bytes received
            // beyond the answer are dropped when ask() returns.
            QByteArray rest = bytes;
            answer = TakeAnswer(kind, rest);
            return answer.has_value();
        },
        timeout);
    return answer;
}

} // namespace

QString BlockingStateText(const QString &printer, const PrinterState &state)
{
    // The first match wins: with both paperEnd and offline set, the message names the paper, which
    // the cashier can act on.
    if (state.paperEnd)
        return translated(
                   QT_TRANSLATE_NOOP("DirectPrint", "The receipt printer %1 is out of paper"))
            .arg(printer);
    if (state.coverOpen)
        return translated(
                   QT_TRANSLATE_NOOP("DirectPrint", "The cover of the receipt printer %1 is open"))
            .arg(printer);
    if (state.error)
        return translated(
                   QT_TRANSLATE_NOOP("DirectPrint", "The receipt printer %1 reports an error"))
            .arg(printer);
    if (state.offline)
        return translated(QT_TRANSLATE_NOOP("DirectPrint", "The receipt printer %1 is offline"))
            .arg(printer);
    return QString();
}

PrinterState AskPrinterState(PrinterLink &link, std::chrono::milliseconds timeout,
                             QByteArray *answered)
{
    quint8 answers[3] = {};
    const QByteArrayView requests[3] = {AskPrinter, AskOfflineCause, AskPaperSensor};
    // All three answers are of the same kind, so each request waits for the previous answer to
    // keep them apart. The timeout counts per request: at 2000 ms, the reading alone may take 6 s.
    for (int i = 0; i < 3; ++i) {
        const std::optional<quint8> answer
            = ask(link, requests[i], Answer::RealTime, timeout, timeout);
        if (!answer)
            throw XpError(translated(QT_TRANSLATE_NOOP("DirectPrint",
                                                       "The receipt printer %1 does not answer"))
                              .arg(link.name()));
        answers[i] = *answer;
        // Appended at once, so the caller keeps the earlier answers when a later request throws.
        if (answered)
            answered->append(char(*answer));
    }
    return ReadState(answers[0], answers[1], answers[2]);
}

std::optional<PaperAfterJob> AskPaperAfterReceipt(PrinterLink &link, const DirectTimeouts &timeouts)
{
    const std::optional<quint8> answer
        = ask(link, AskPaperAfterJob, Answer::PaperAfterJob, timeouts.confirm, timeouts.write);
    if (!answer)
        return std::nullopt;
    return ReadPaperAfterJob(*answer);
}
