#pragma once

#include "ReceiptPicture.h"

#include "base/ReceiptPaper.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// How a receipt is laid out on a thermal receipt printer that speaks ESC/POS: the paper as the
// settings describe it, in the print font's bold and underline.
struct EscPosOptions : ReceiptPaper
{
    bool bold = false;
    bool underline = false;
};

// The printable dots across the paper `options` describe.
int PaperDots(const EscPosOptions &options);

// The bytes of a receipt for an ESC/POS printer (a raw print queue), from the text of the
// receipt (ComposeRollReceipt at the same columns): ESC @, Chinese character mode (FS &),
// ESC E 1 when bold is asked, ESC - 1 and FS - 1 when underline is asked (the first
// underlines single-byte characters, the second double-byte ones), then every line as its GBK
// bytes followed by LF, wrapped at `columns` bytes by the text channel's rule (never inside a
// double-byte character). CR and FF send nothing; a control character, which the printer would
// take for a command, prints as "?". At the end: feed and partial cut (GS V 66 0) when asked,
// then the cash drawer pulse (ESC p 0 25 250) when asked.
// A picture line (ReceiptPicture.h) that starts a line prints its picture from `pictures` in
// its place, as PrintedPicture makes it for the paper's dots, in GS v 0 raster bands centred on
// them. Throws XpError when `pictures` lacks one the text names, or PrintedPicture refuses one.
QByteArray EncodeEscPos(const QString &receiptText, const EscPosOptions &options = {},
                        const ReceiptPictures &pictures = {});

// A line on the roll: text as bytes of the code page without its LF, or a picture.
struct RollLine
{
    QByteArray text;
    std::optional<PictureRef> picture;
    bool operator==(const RollLine &) const = default;
};

// The lines that printer puts on paper, in order, pictures included.
QList<RollLine> EscPosRoll(const QString &receiptText, int columns);

// The text lines of EscPosRoll, pictures left out.
QList<QByteArray> EscPosPaperLines(const QString &receiptText, int columns);
