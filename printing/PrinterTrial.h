#pragma once

// Trying a printer the set-up found before it becomes the till's receipt printer: asking it
// for its state, printing the test slip, and what the print command needs to reach it. Each
// goes through the printer's ReceiptTarget, as a receipt would.

#include "printing/DirectPrint.h"
#include "printing/PrinterDiscovery.h"
#include "settings/ReceiptPrinterSetup.h"

#include "base/CodePage.h"

#include <QString>

struct ProbeResult
{
    bool reached = false;   // the connection opened (a CUPS queue: the scheduler answered)
    bool answers = false;   // it answered the status requests: asking it before each receipt works
    bool ready = false;     // a receipt sent now would print
    QString text;           // what the set-up tells the user
    QByteArray statusBytes; // a receipt printer's answers to DLE EOT 1, 2, 4, as they came
};

// Asks a USB or network printer for its state (DLE EOT 1, 2, 4), and CUPS for a queue's. Every
// outcome, "cannot be reached" and "does not answer" included, is a result, never an exception.
ProbeResult ProbePrinter(const FoundPrinter &printer, const DirectTimeouts &timeouts = {});

// Prints the test slip (EncodeTestSlip, its text in `encoding`) and returns what to tell the
// user. A USB or network
// printer gets it over its link (asked before and after when `askStatus`), a queue without a
// driver as a raw job; a queue with a driver gets nothing, since it prints receipts drawn as
// pages and a normal receipt is its test. Throws XpError when the printer or queue cannot
// take it.
QString PrintTestSlip(const FoundPrinter &printer, int columns, bool drawer, bool askStatus,
                      const DirectTimeouts &timeouts = {},
                      CodePage::Encoding encoding = CodePage::Encoding::Gbk);

// How the print command reaches `printer`: a CUPS queue as the default queue (the caller makes
// it the default), the others by their connection, asked for their state when `askStatus`.
ReceiptPrinterSetup ReceiptPrinterSetupFor(const FoundPrinter &printer, bool askStatus);
