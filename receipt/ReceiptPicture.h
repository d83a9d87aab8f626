#pragma once

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QHashFunctions>
#include <QImage>
#include <QString>
#include <QStringView>

#include <optional>

// Pictures on a receipt (the shop's logo, a payment code): a receipt's text names each one by a
// line of its own, and every printer path turns that line into the picture as it prints.

enum class PictureRole {
    Logo, // a picture printed as it is, never enlarged
    Code, // a QR code, drawn from text or a picture of one: enlarged so its modules stay sharp
};

struct PictureRef
{
    PictureRole role = PictureRole::Logo;
    QString hash; // StoredPicture::hash
    bool operator==(const PictureRef &) const = default;
};

inline size_t qHash(const PictureRef &ref, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(ref.role), ref.hash);
}

// The line standing for a picture in a receipt's text, with its line break "\n": U+FFFC (the
// object replacement character, which no typed text holds), the role's word ("logo" or
// "code"), ':' and the hash.
QString PictureLine(const PictureRef &ref);

// The picture a line stands for (the line without its break), or nullopt for any other line.
// The hash must be 64 lowercase hex digits; nothing may stand before or after.
std::optional<PictureRef> ParsePictureLine(QStringView line);

// A picture as the journal keeps it: PNG bytes and their SHA-256 in lowercase hex, so the same
// picture is kept once however many receipts name it. A null image gives an empty one.
struct StoredPicture
{
    QString hash;
    QByteArray png;
};
StoredPicture StorePicture(const QImage &image);

// The pictures a receipt's text names, decoded, by hash.
using ReceiptPictures = QHash<QString, QImage>;

// The pictures `receiptText` names, in order, once each.
QList<PictureRef> PicturesNamed(const QString &receiptText);

// Throws XpError when `pictures` lacks a picture that `receiptText` names: checked before a
// printer gets anything, so that no receipt comes out without its logo or payment code.
void CheckPictures(const QString &receiptText, const ReceiptPictures &pictures);

// Printable dots across the paper for a roll of `columns` (fewer than 48 columns: 58 mm paper,
// PaperDots58mm; else PaperDots80mm).
int PaperDotsForColumns(int columns);

// The widest a code prints on paper `paperDots` across: three quarters, so a margin is left
// on either side, as a scanner needs a quiet zone beyond the code's own.
int CodeDots(int paperDots);

// The picture as it prints on paper `paperDots` across: Format_Mono, index 1 black, fitted and
// dithered. A logo is never enlarged and at most the paper's width. A code is at most
// CodeDots(paperDots) wide; a small one (a QR code drawn one pixel per module) is enlarged by
// the largest whole factor that fits, dot for dot. A code is refused (XpError, translated)
// when its modules would print fewer than 2 dots wide, which cheap scanners miss: a module is
// measured on the picture as a seventh of the top edge of the code's top-left finder pattern,
// the first run of at least 7 dark pixels from the top (a speck above the code is passed over),
// then scaled as the code is printed. A code picture without such a run is not judged. Every
// code is refused on paper whose CodeDots cannot hold the smallest QR code (21 modules) at 2
// dots a module.
// A null picture or paperDots < 1 gives a null image.
QImage PrintedPicture(const QImage &picture, PictureRole role, int paperDots);
