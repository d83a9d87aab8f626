#pragma once

#include "printing/CupsQueue.h"
#include "receipt/EscPos.h"
#include "settings/FontString.h"

#include <QString>

#include <memory>

class QPrinter;

// What a print handed to CUPS.
struct PrintedJob
{
    QString queue;
    int jobId = 0;
    bool raw = false; // ESC/POS bytes to a queue without a driver
};

// Draws `text` on `printer` in `font` at its point size, through the text channel (line feeds,
// carriage returns, page breaks, wrapping at the printable width). Serves the print job and
// the print preview. Throws XpError when no painter can start on the printer; a started one is
// always ended.
void DrawText(QPrinter &printer, const QString &text, const FontRecord &font);

// A printer on `queue` at high resolution on the queue's own paper (QPrinter alone would start
// on A4). Throws XpError when CUPS has no such queue.
std::unique_ptr<QPrinter> PrinterFor(const QString &queue);

// Prints `text` as one job on the default printer through Qt's print path. No dialog, no
// document title. Throws XpError before any job exists when there is no default printer or the
// job cannot be started.
void PrintText(const QString &text, const FontRecord &font);

// How the print command prints a composed receipt: on the default CUPS queue, after checking
// that it is ready. A queue without a driver gets the ESC/POS bytes of the receipt as one raw
// job (columns, cut and drawer from `escpos`, bold and underline from the font); any other
// queue gets Qt's drawing. Succeeds only for a job CUPS holds; otherwise throws XpError: no
// default printer, "is not ready: ...", or "did not accept the job: ...".
PrintedJob PrintReceiptText(const QString &text, const FontRecord &font,
                            const EscPosOptions &escpos);

// The same on a queue looked up before (the readiness check is the caller's).
PrintedJob PrintOnQueue(const CupsQueueFacts &queue, const QString &text, const FontRecord &font,
                        const EscPosOptions &escpos, const QString &title = QString());
