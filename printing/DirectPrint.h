#pragma once

// A receipt sent straight to a receipt printer over a PrinterLink, with the printer asked
// before (is it ready?) and after (did the receipt come out?).

#include "receipt/EscPosStatus.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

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

struct DirectPrintResult
{
    Confirmation confirmation = Confirmation::NotAsked;
    bool paperNearEnd = false; // before or after: worth a word to the cashier
};

// The message for a state that stops printing: paper end first, then the cover, an error,
// offline. Empty when the state lets a receipt print.
QString BlockingStateText(const QString &printer, const EscPosStatus::PrinterState &state);

// Asks the printer's state (DLE EOT 1, 2, 4). Throws XpError "…does not answer" when an
// answer does not come in time.
EscPosStatus::PrinterState AskPrinterState(PrinterLink &link, std::chrono::milliseconds timeout);

// Opens the link, and when `askStatus`: checks the printer (a state that stops printing
// throws its message and sends no receipt byte), sends the receipt, asks GS r 1 and waits
// for the answer. Throws XpError when the printer cannot be reached or stops taking data.
// `beforeSending`, when given, runs once the printer is known ready, just before the first
// receipt byte goes (the journal records the receipt there, and may give the receipt the
// number it was recorded under, in `receipt`); what it throws stops the print. `afterSending`
// runs once the printer holds every byte, before the confirmation is asked.
DirectPrintResult PrintDirect(PrinterLink &link, const QByteArray &receipt, bool askStatus,
                              const DirectTimeouts &timeouts = {},
                              const std::function<void(QByteArray &receipt)> &beforeSending = {},
                              const std::function<void()> &afterSending = {});
