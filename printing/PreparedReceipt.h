#pragma once

// What a print makes ready before it asks a printer anything: every box converted, every
// picture read and checked for the paper. What fails here prints nothing and records nothing.

#include "journal/Journal.h"
#include "receipt/Receipt.h"
#include "receipt/ReceiptPicture.h"
#include "settings/ReceiptContent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A receipt ready to print: every box converted, every picture read.
struct PreparedReceipt
{
    ReceiptInput input; // the boxes, with the pictures and the number line the receipt carries
    ReceiptPictures pictures;
    QList<StoredPicture> stored; // the same pictures as the journal keeps them

    // The text for a receipt printer's roll of `columns`, or for a drawn page (columns 0), with
    // `number` on its number line.
    QString text(int columns, qint64 number = 0) const;
};

// The receipt of `input` with what `content` adds: the pictures read from their files (at most
// as wide as the widest paper) or drawn from the QR code's text. Throws XpError for a bad box,
// or for a picture that cannot be used (a code too fine to scan on paper `paperDots` across
// among them), saying that nothing was printed.
PreparedReceipt PrepareReceipt(const ReceiptInput &input, const ReceiptContent &content,
                               int paperDots);

// The pictures a stored receipt's text names, decoded from the journal. Those the journal lacks
// or cannot decode are left out and their hashes put in `missing`.
ReceiptPictures StoredPictures(const Journal &journal, const QString &text,
                               QStringList *missing = nullptr);

// A stored receipt ready to print again.
struct PreparedReprint
{
    QString text; // marked 重印 with the time
    ReceiptPictures pictures;
};

// Receipt `number` from the journal, marked 重印 with `at` (and 已作废 when it was voided), with
// the pictures it printed then, each printable on paper `paperDots` across. Throws XpError for a
// receipt the journal lacks or that never printed, a picture missing from the journal, or one
// refused on this paper.
PreparedReprint PrepareReprint(const Journal &journal, qint64 number, const QDateTime &at,
                               int paperDots);
