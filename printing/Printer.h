#pragma once

#include "receipt/EscPos.h"
#include "receipt/ReceiptPicture.h"
#include "settings/FontString.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPrinter;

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

// Submits a drawn job to `queue` as one job named `title` (empty: untitled), with its paper as
// the job's media, and returns the id of the job CUPS holds; throws as CupsQueue::SubmitJob.
int SubmitDrawnJob(const QString &queue, const DrawnJob &job, const QString &title);

// Prints `text` drawn as one job on the default printer, whatever its kind, and returns the job
// id. No dialog; `title` names the job (empty: untitled). Throws XpError before any job exists
// when there is no default printer or the job cannot be started, and when CUPS refuses it.
int PrintText(const QString &text, const FontRecord &font, const QString &title = QString(),
              const ReceiptPictures &pictures = {}, const EscPosOptions &roll = {});
