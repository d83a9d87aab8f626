#include "RasterImage.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Luminance at or below this is taken as black, at or above 255 minus it as white.
constexpr int SnapLevels = 16;

// The image laid on white paper, RGB32: a transparent pixel shows the paper.
QImage onWhite(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(premultiplied.size(), QImage::Format_RGB32);
    if (premultiplied.isNull() || out.isNull())
        return QImage();
    for (int y = 0; y < out.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Premultiplied: the colour already carries its share; white fills the rest.
            const int paper = 255 - qAlpha(src[x]);
            dst[x]
                = qRgb(std::min(255, qRed(src[x]) + paper), std::min(255, qGreen(src[x]) + paper),
                       std::min(255, qBlue(src[x]) + paper));
        }
    }
    return out;
}

// Whether a colour, laid on white paper, prints black when cut at mid-grey.
bool darkOnWhite(QRgb colour)
{
    const int alpha = qAlpha(colour);
    return (qGray(colour) * alpha + 255 * (255 - alpha)) / 255 < 128;
}

void setDot(uchar *row, qsizetype dot)
{
    row[dot >> 3] |= uchar(0x80 >> (dot & 7));
}

QString tooLargeText(const QString &name, QSize size, qint64 maxPixels)
{
    return QCoreApplication::translate(
               "RasterImage", "The picture %1 is too large: %2 x %3 pixels, at most %4 million.")
        .arg(name)
        .arg(size.width())
        .arg(size.height())
        .arg(double(maxPixels) / 1e6, 0, 'g', 3);
}

// The row's dots from a 1-bit row that starts on a whole byte of the paper: its bytes as they
// are (or inverted, when index 0 is the dark one), the bits after the last dot white. A text
// line drawn for the printer is thousands of dots a line; this is a copy, not a loop per dot.
void copyDots(uchar *dots, const uchar *line, qsizetype count, bool zeroIsDark)
{
    const qsizetype whole = count / 8;
    if (zeroIsDark) {
        for (qsizetype i = 0; i < whole; ++i)
            dots[i] = uchar(~line[i]);
    } else {
        memcpy(dots, line, size_t(whole));
    }
    if (count % 8) {
        const uchar last = zeroIsDark ? uchar(~line[whole]) : line[whole];
        dots[whole] = last & uchar(0xFF << (8 - count % 8));
    }
}

} // namespace

QImage ReadPicture(QIODevice &device, const QString &name, qint64 maxPixels)
{
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // Refused before decoding where the format tells its size first; where it does not, the
    // allocation limit stops the decoder.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels)
        throw XpError(tooLargeText(name, size, maxPixels));
    reader.setAllocationLimit(int(std::min<qint64>(maxPixels * 4 / (1024 * 1024) + 1, 1 << 30)));
    const QImage image = reader.read();
    if (image.isNull()) {
        throw XpError(
            QCoreApplication::translate("RasterImage", "The picture %1 cannot be read: %2")
                .arg(name, reader.errorString()));
    }
    if (qint64(image.width()) * image.height() > maxPixels)
        throw XpError(tooLargeText(name, image.size(), maxPixels));
    return image;
}

QImage FitToDots(const QImage &image, int maxDots, bool scaleUp)
{
    if (image.isNull() || maxDots < 1)
        return QImage();
    const QImage flat = onWhite(image);
    if (flat.isNull())
        return QImage();
    const int width = flat.width();
    const int height = flat.height();
    if (width > maxDots) {
        const qint64 rows = (qint64(height) * maxDots + width / 2) / width;
        return flat
            .scaled(maxDots, int(std::max<qint64>(rows, 1)), Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }
    const int factor = maxDots / width;
    if (scaleUp && factor > 1) {
        if (qint64(height) * factor > std::numeric_limits<int>::max())
            return QImage();
        return flat.scaled(width * factor, height * factor, Qt::IgnoreAspectRatio,
                           Qt::FastTransformation);
    }
    return flat;
}

QImage Dither(const QImage &image)
{
    if (image.isNull())
        return QImage();
    const QImage flat = onWhite(image);
    if (flat.isNull())
        return QImage();
    const int width = flat.width();
    const int height = flat.height();
    QImage mono(width, height, QImage::Format_Mono);
    if (mono.isNull())
        return QImage();
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);

    // Errors still to spread, in sixteenths of a level, one slot of margin at either end so
    // the edges need no test.
    std::vector<int> rowA(size_t(width) + 2);
    std::vector<int> rowB(size_t(width) + 2);
    // Through plain pointers, the slot of dot x at x + 1: this runs for every dot of a logo.
    int *thisRow = rowA.data() + 1;
    int *nextRow = rowB.data() + 1;
    for (int y = 0; y < height; ++y) {
        std::fill(nextRow - 1, nextRow + width + 1, 0);
        const auto *src = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
        uchar *bits = mono.scanLine(y);
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            int level = qGray(src[x]);
            if (level <= SnapLevels)
                level = 0;
            else if (level >= 255 - SnapLevels)
                level = 255;
            const int value = level * 16 + thisRow[x];
            const bool black = value < 128 * 16;
            if (black)
                setDot(bits, x);
            const int error = value - (black ? 0 : 255 * 16);
            thisRow[x + step] += error * 7 / 16;
            nextRow[x - step] += error * 3 / 16;
            nextRow[x] += error * 5 / 16;
            nextRow[x + step] += error / 16;
        }
        std::swap(thisRow, nextRow);
    }
    return mono;
}

QByteArray EncodeRaster(const QImage &image, const RasterOptions &options)
{
    QByteArray out;
    AppendRaster(out, image, options);
    return out;
}

void AppendRaster(QByteArray &out, const QImage &image, const RasterOptions &options)
{
    if (image.isNull())
        return;
    const int width = image.width();
    const int height = image.height();
    const qint64 padding = options.centreOnDots > width ? (options.centreOnDots - width) / 2 : 0;
    const qsizetype rowBytes = qsizetype(std::min<qint64>((padding + width + 7) / 8, 0xFFFF));
    const qsizetype rowDots = rowBytes * 8;
    const int bandRows = std::clamp(options.bandRows, 1, 0xFFFF);

    // Which dots are black, row by row: straight from the bits of a 1-bit image, else by
    // cutting the image laid on white at mid-grey.
    const bool oneBit
        = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    const QImage source = oneBit ? image.convertToFormat(QImage::Format_Mono) : onWhite(image);
    if (source.isNull())
        return;
    bool darkIndex[2] = {false, true}; // a 1-bit image without colours: 1 is ink
    for (int i = 0; oneBit && i < std::min(2, source.colorCount()); ++i)
        darkIndex[i] = darkOnWhite(source.color(i));

    // Sized at once when the picture is all there is; else the bytes grow as they do for text
    // (reserving a little more each time would copy them at every picture).
    if (out.isEmpty())
        out.reserve(qsizetype((height + bandRows - 1) / bandRows) * 8 + rowBytes * height);
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const char header[] = {0x1D,
                               0x76,
                               0x30,
                               0x00,
                               char(rowBytes & 0xFF),
                               char(rowBytes >> 8),
                               char(rows & 0xFF),
                               char(rows >> 8)};
        out.append(header, sizeof header);
        for (int y = top; y < top + rows; ++y) {
            // The row is made in place at the end of the bytes, white, then inked.
            out.append(rowBytes, '\0');
            auto *dots = reinterpret_cast<uchar *>(out.data() + out.size() - rowBytes);
            const uchar *line = source.constScanLine(y);
            const qsizetype count = std::min<qsizetype>(width, rowDots - padding);
            if (oneBit && padding % 8 == 0 && darkIndex[0] != darkIndex[1]) {
                copyDots(dots + padding / 8, line, count, darkIndex[0]);
                continue;
            }
            for (qsizetype x = 0; x < count; ++x) {
                const bool dark = oneBit ? darkIndex[(line[x >> 3] >> (7 - (x & 7))) & 1]
                                         : qGray(reinterpret_cast<const QRgb *>(line)[x]) < 128;
                if (dark)
                    setDot(dots, padding + x);
            }
        }
    }
}
