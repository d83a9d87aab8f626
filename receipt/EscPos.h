#pragma once

#include "ReceiptPicture.h"

#include "base/CodePage.h"
#include "base/ReceiptPaper.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How a receipt is laid out on a thermal receipt printer that speaks ESC/POS: the paper as the
// settings describe it, in the print font's bold and underline.
struct EscPosOptions : ReceiptPaper
{
    bool bold = false;
    bool underline = false;
    // The print font's face, which a line the printer's code page cannot hold is drawn in
    // (empty: the default font).
    QString face;
    // Draws such a line (text, columns, dots); empty: DrawTextLine in `face`. A test that
    // looks at the stream, not at the letters, may draw them another way.
    std::function<QImage(const QString &, int, int)> drawLine;
};

// The printable dots across the paper `options` describe.
int PaperDots(const EscPosOptions &options);

// The bytes of a receipt for an ESC/POS printer (a raw print queue), from the text of the
// receipt (ComposeRollReceipt at the same columns): ESC @, Chinese character mode (FS &),
// ESC E 1 when bold is asked, ESC - 1 and FS - 1 when underline is asked (the first
// underlines single-byte characters, the second double-byte ones), then every line as its
// bytes in the paper's encoding followed by LF, wrapped at `columns` columns by the text
// channel's rule (never inside a character; CodePage::Columns). A line with a character that
// code page cannot hold (CodePage::PrinterBytes) prints as a raster picture of the line
// instead, drawn in `face` at the same width in columns (DrawTextLine), so that no character
// prints as "?". CR and FF send nothing; a control character, which the printer would take for
// a command, prints as "?". At the end: feed and partial cut (GS V 66 0) when asked, then the
// cash drawer pulse (ESC p 0 25 250) when asked.
// A picture line (ReceiptPicture.h) that starts a line prints its picture from `pictures` in
// its place, as PrintedPicture makes it for the paper's dots, in GS v 0 raster bands centred on
// them. Throws XpError when `pictures` lacks one the text names, or PrintedPicture refuses one.
QByteArray EncodeEscPos(const QString &receiptText, const EscPosOptions &options = {},
                        const ReceiptPictures &pictures = {});

// A line on the roll: text as bytes of the code page without its LF, or a picture, or a line
// of text the code page cannot hold, printed as a picture of it (`drawn`; `text` empty).
struct RollLine
{
    QByteArray text;
    std::optional<PictureRef> picture;
    QString drawn;
    bool operator==(const RollLine &) const = default;
};

// The lines that printer puts on paper, in order, pictures included.
QList<RollLine> EscPosRoll(const QString &receiptText, int columns,
                           CodePage::Encoding encoding = CodePage::Encoding::Gbk);

// The text lines of EscPosRoll, pictures left out.
QList<QByteArray> EscPosPaperLines(const QString &receiptText, int columns);

// The bytes of the lines of `text`, each followed by LF, as EncodeEscPos sends them: wrapped at
// options.columns, in options.encoding, a line that code page cannot hold as its raster
// picture. Pictures the text names are not looked up: a receipt's are not in a fixed text.
QByteArray EscPosTextLines(const QString &text, const EscPosOptions &options);

// A line of text as a raster picture for the printer: `columns` columns across `dots` dots,
// each character centred in the columns it takes (CodePage::Columns), drawn 24 dots high in
// `face` (bold, underlined when asked) on a line of 30 dots, black on white, format Mono. Needs
// a QGuiApplication (fonts).
QImage DrawTextLine(const QString &text, int columns, int dots, const EscPosOptions &options);
