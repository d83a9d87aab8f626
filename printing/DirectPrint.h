#pragma once

// What the program asks a receipt printer it reaches itself over a PrinterLink: is it ready
// before a receipt, and did the receipt come out after it (ReceiptTarget puts them together).

#include "receipt/EscPosStatus.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

class PrinterLink;

struct DirectTimeouts
{
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds answer{2000};   // one real-time status answer
    std::chrono::milliseconds write{5000};    // without progress
    std::chrono::milliseconds confirm{10000}; // the after-job answer, once all is sent
};

// What the printer said after the receipt.
enum class Confirmation {
    Confirmed,   // it processed the receipt with paper in
    PaperRanOut, // it answered, out of paper: the receipt may be missing
    NoAnswer,    // nothing in time
    NotAsked,    // status requests are off: the bytes were handed over, no more is known
};

// The message for a state that stops printing: paper end first, then the cover, an error,
// offline. Empty when the state lets a receipt print.
QString BlockingStateText(const QString &printer, const EscPosStatus::PrinterState &state);

// Asks the printer's state (DLE EOT 1, 2, 4); `answered`, when given, gets the answers' bytes
// as they came. Throws XpError "…does not answer" when an answer does not come in time.
EscPosStatus::PrinterState AskPrinterState(PrinterLink &link, std::chrono::milliseconds timeout,
                                           QByteArray *answered = nullptr);

// Asks GS r 1 once every byte is with the printer, and waits up to `timeouts.confirm` for the
// answer, which comes when the printer has processed what came before it: nullopt when none
// came in time. Throws XpError when the connection breaks.
std::optional<EscPosStatus::PaperAfterJob> AskPaperAfterReceipt(PrinterLink &link,
                                                                const DirectTimeouts &timeouts);
