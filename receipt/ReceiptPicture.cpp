#include "ReceiptPicture.h"

#include "RasterImage.h"

#include "base/Error.h"
#include "base/ReceiptPaper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar Marker = QChar::ObjectReplacementCharacter;
constexpr QStringView LogoWord = u"logo";
constexpr QStringView CodeWord = u"code";
constexpr qsizetype HashDigits = 64; // SHA-256 in hex

// A finder pattern is 7 modules across; 2 dots per module is the least a scanner reads. The
// smallest QR code (version 1) is 21 modules across.
constexpr int FinderModules = 7;
constexpr int MinDotsPerModule = 2;
constexpr int SmallestCodeModules = 21;

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// The length in pixels of the top edge of a QR code's top-left finder pattern: the first run of
// at least FinderModules dark pixels (laid on white, cut at mid-grey), row by row from the top,
// so that a speck above the code is passed over; 0 when there is none.
int finderEdge(const QImage &picture)
{
    const QImage flat = FitToDots(picture, picture.width()); // on white, not scaled
    for (int y = 0; y < flat.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
        int run = 0;
        for (int x = 0; x <= flat.width(); ++x) {
            if (x < flat.width() && qGray(row[x]) < 128) {
                ++run;
                continue;
            }
            if (run >= FinderModules)
                return run;
            run = 0;
        }
    }
    return 0;
}

} // namespace

QString PictureLine(const PictureRef &ref)
{
    QString line(Marker);
    line += ref.role == PictureRole::Code ? CodeWord : LogoWord;
    return line + u':' + ref.hash + u'\n';
}

std::optional<PictureRef> ParsePictureLine(QStringView line)
{
    constexpr qsizetype WordLength = 4; // "logo" and "code" alike
    if (line.size() != 1 + WordLength + 1 + HashDigits || line[0] != Marker
        || line[1 + WordLength] != u':')
        return std::nullopt;
    const QStringView word = line.sliced(1, WordLength);
    const QStringView hash = line.sliced(2 + WordLength);
    if (!std::all_of(hash.begin(), hash.end(), isLowerHex))
        return std::nullopt;
    if (word == LogoWord)
        return PictureRef{PictureRole::Logo, hash.toString()};
    if (word == CodeWord)
        return PictureRef{PictureRole::Code, hash.toString()};
    return std::nullopt;
}

StoredPicture StorePicture(const QImage &image)
{
    StoredPicture stored;
    if (image.isNull())
        return stored;
    QBuffer buffer(&stored.png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        stored.png.clear();
        return stored;
    }
    stored.hash = QString::fromLatin1(
        QCryptographicHash::hash(stored.png, QCryptographicHash::Sha256).toHex());
    return stored;
}

QList<PictureRef> PicturesNamed(const QString &receiptText)
{
    QList<PictureRef> named;
    for (QStringView line : QStringView(receiptText).tokenize(u'\n')) {
        const std::optional<PictureRef> ref = ParsePictureLine(line);
        if (ref && !named.contains(*ref))
            named.append(*ref);
    }
    return named;
}

void CheckPictures(const QString &receiptText, const ReceiptPictures &pictures)
{
    for (const PictureRef &ref : PicturesNamed(receiptText)) {
        if (pictures.value(ref.hash).isNull())
            throw XpError(QCoreApplication::translate("ReceiptPicture",
                                                      "A picture of the receipt is missing."));
    }
}

int PaperDotsForColumns(int columns)
{
    return columns < DefaultPaperColumns ? PaperDots58mm : PaperDots80mm;
}

int CodeDots(int paperDots)
{
    return paperDots * 3 / 4;
}

QImage PrintedPicture(const QImage &picture, PictureRole role, int paperDots)
{
    if (picture.isNull() || paperDots < 1)
        return QImage();
    if (role == PictureRole::Logo)
        return Dither(FitToDots(picture, paperDots));

    // On paper too narrow for the smallest code at its least readable size no code can print:
    // refused like a code too fine, never printed narrower than its share.
    const int codeDots = CodeDots(paperDots);
    if (codeDots < SmallestCodeModules * MinDotsPerModule) {
        throw XpError(QCoreApplication::translate(
                          "ReceiptPicture",
                          "The paper is too narrow for a QR code: %1 dots across, of which a code "
                          "may take %2; the smallest code needs %3.")
                          .arg(paperDots)
                          .arg(codeDots)
                          .arg(SmallestCodeModules * MinDotsPerModule));
    }
    const QImage printed = Dither(FitToDots(picture, codeDots, true));
    // Measured on the picture, where a module's edges are still sharp, then scaled as printed.
    const double dotsPerModule
        = double(finderEdge(picture)) / FinderModules * printed.width() / picture.width();
    if (dotsPerModule > 0 && dotsPerModule < MinDotsPerModule) {
        throw XpError(QCoreApplication::translate(
                          "ReceiptPicture",
                          "The QR code is too fine for this paper: its modules would print %1 "
                          "dots wide, at least %2 are needed. Use a shorter text or a picture of "
                          "the code with larger modules.")
                          .arg(dotsPerModule, 0, 'g', 2)
                          .arg(MinDotsPerModule));
    }
    return printed;
}
