#pragma once

#include "printing/CupsQueue.h"
#include "receipt/EscPos.h"
#include "receipt/RasterImage.h"
#include "receipt/ReceiptPicture.h"
#include "settings/FontString.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPrinter;

// What a print handed to CUPS.
struct PrintedJob
{
    QString queue;
    int jobId = 0;
    bool raw = false; // ESC/POS bytes to a queue without a driver
};

// Draws `text` on `device` in `font` at its point size, through the text channel (line feeds,
// carriage returns, page breaks, wrapping at the printable width): a QPrinter for the print
// preview, a QPdfWriter for the job, so that both show the same lines. Throws XpError naming
// `printerName` when no painter can start on the device; a started one is always ended.
// A picture line draws its picture from `pictures` as a receipt printer with `roll`'s paper
// prints it (PrintedPicture at PaperDots(roll)), at the same size beside the text as on that
// roll: the paper's dots take the width of roll.columns characters of the font (at most the
// printable width), and the picture is centred in that width, dot for dot without smoothing; a
// sheet of A4 thus shows the receipt as the roll does, not a code across the page. The next
// line goes below it. Throws XpError before anything is drawn
// when `pictures` lacks one the text names, or PrintedPicture refuses one.
void DrawText(QPagedPaintDevice &device, const QString &text, const FontRecord &font,
              const QString &printerName, const ReceiptPictures &pictures = {},
              const EscPosOptions &roll = {});

// The same on a printer, named by it.
void DrawText(QPrinter &printer, const QString &text, const FontRecord &font,
              const ReceiptPictures &pictures = {}, const EscPosOptions &roll = {});

// A printer on `queue` at high resolution on the queue's own paper (QPrinter alone would start
// on A4). Throws XpError when CUPS has no such queue.
std::unique_ptr<QPrinter> PrinterFor(const QString &queue);

// A drawn job for a queue with a driver: the PDF and the paper it is drawn on.
struct DrawnJob
{
    QByteArray pdf;
    QByteArray media; // the queue's name of the paper (its PPD's PageSize), for the job's media
};

// `text` drawn as the job to `queue` prints it: a PDF on the queue's own paper and printable
// area, at the resolution and with the wrapping of PrinterFor's printer (the print preview's).
// Throws XpError when CUPS has no such queue.
DrawnJob DrawJob(const QString &queue, const QString &text, const FontRecord &font,
                 const ReceiptPictures &pictures = {}, const EscPosOptions &roll = {});

// Prints `text` drawn as one job on the default printer, whatever its kind, and returns the job
// id. No dialog; `title` names the job (empty: untitled). Throws XpError before any job exists
// when there is no default printer or the job cannot be started, and when CUPS refuses it.
int PrintText(const QString &text, const FontRecord &font, const QString &title = QString(),
              const ReceiptPictures &pictures = {}, const EscPosOptions &roll = {});

// How the print command prints a composed receipt: on the default CUPS queue, after checking
// that it is ready. A queue without a driver gets the ESC/POS bytes of the receipt as one raw
// job (columns, cut and drawer from `escpos`, bold and underline from the font); any other
// queue gets the receipt drawn as a PDF (DrawJob). `title` names the job, so that it can be
// found again (CupsQueue::FindJob); empty leaves it untitled. Returns the id of the job CUPS
// now holds: the print is not yet followed to its end (CupsQueue::FollowJob). Otherwise throws
// XpError: no default printer, "is not ready: ...", or "did not accept the job: ...".
// The pictures the text names come from `pictures`; the drawn page sizes them for the paper
// of `escpos` (its dots, or its columns').
PrintedJob PrintReceiptText(const QString &text, const FontRecord &font,
                            const EscPosOptions &escpos, const QString &title = QString(),
                            const ReceiptPictures &pictures = {});

// The same on a queue looked up before (the readiness check is the caller's).
PrintedJob PrintOnQueue(const CupsQueueFacts &queue, const QString &text, const FontRecord &font,
                        const EscPosOptions &escpos, const QString &title = QString(),
                        const ReceiptPictures &pictures = {});
