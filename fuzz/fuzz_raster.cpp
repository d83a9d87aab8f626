// Pictures for the receipt printer from any file a user may pick: ReadPicture refuses what it
// cannot read or what is too large, FitToDots, Dither and EncodeRaster never crash, the fitted
// picture is no wider than the paper and keeps its shape, a black-and-white picture dithers to
// itself, and the bytes are GS v 0 bands, none taller than asked, that carry exactly the
// dithered dots, centred, with white padding. The picture as a receipt prints it
// (PrintedPicture) for either role is 1-bit, no wider than a logo's or a code's share of the
// paper, a logo never enlarged, a code enlarged by a whole factor or refused with a message.

#include "FuzzSupport.h"

#include "base/Error.h"
#include "receipt/RasterImage.h"
#include "receipt/ReceiptPicture.h"

#include <QBuffer>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

namespace {

// Far below the program's limit, so a run stays short: the checks look at every dot of the
// paper's width on every row.
constexpr qint64 MaxPixels = 16 * 1024;
// What a receipt can hold: pictures no wider than 80 mm paper's dots (a little over, for the
// edge). Enlarged ones are kept to as many dots as a picture read may have: every check looks
// at every dot, and larger pictures check nothing more (they made the run ten times slower).
constexpr int MaxPaperDots = 640;
constexpr qint64 MaxBuiltDots = MaxPixels;

// The colour index of a 1-bit image's dot, read from its bits (Format_Mono: most significant
// bit first), as fast as the checks need on every dot.
int monoIndex(const QImage &mono, int x, int y)
{
    return (mono.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

const QImage::Format Formats[] = {
    QImage::Format_Mono,       QImage::Format_MonoLSB, QImage::Format_Indexed8,
    QImage::Format_Grayscale8, QImage::Format_RGB32,   QImage::Format_ARGB32,
    QImage::Format_RGB888,     QImage::Format_RGBA64,  QImage::Format_ARGB32_Premultiplied,
};

QString describe(const QImage &image)
{
    return QStringLiteral("%1 x %2, format %3")
        .arg(image.width())
        .arg(image.height())
        .arg(int(image.format()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const int maxDots = in.ConsumeIntegralInRange<int>(0, MaxPaperDots);
    bool scaleUp = in.ConsumeBool();
    RasterOptions options;
    options.centreOnDots = in.ConsumeIntegralInRange<int>(-8, 700);
    options.bandRows = in.ConsumeIntegralInRange<int>(-2, 300);
    const QImage::Format format
        = Formats[in.ConsumeIntegralInRange<size_t>(0, std::size(Formats) - 1)];
    const std::vector<std::uint8_t> file = in.ConsumeRemainingBytes<std::uint8_t>();

    QByteArray bytes(reinterpret_cast<const char *>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image;
    try {
        image = ReadPicture(buffer, QStringLiteral("fuzz"), MaxPixels);
    } catch (const XpError &) {
        return 0;
    }
    Check(!image.isNull() && qint64(image.width()) * image.height() <= MaxPixels,
          "a picture read over the limit");
    image = image.convertToFormat(format);
    if (image.isNull())
        return 0;
    // Enlarging is bounded by the paper only in width; keep the run short.
    if (image.width() > 0
        && qint64(image.height()) * (maxDots / image.width()) * maxDots > MaxBuiltDots)
        scaleUp = false;

    // What went in, for a report: made only when a check fails.
    const auto input = [&] {
        return QStringList{QStringLiteral("max dots %1 scale up %2 centre on %3 band rows %4")
                               .arg(maxDots)
                               .arg(scaleUp)
                               .arg(options.centreOnDots)
                               .arg(options.bandRows),
                           describe(image)};
    };

    if (maxDots >= 1) {
        const QImage logo = PrintedPicture(image, PictureRole::Logo, maxDots);
        Check(logo.format() == QImage::Format_Mono && logo.width() <= maxDots
                  && logo.width() <= image.width(),
              "a logo enlarged or wider than the paper",
              [&] { return input() + QStringList{describe(logo)}; });
        // Enlarged, the code must stay small enough for a short run.
        const int factor = std::max(1, CodeDots(maxDots) / std::max(1, image.width()));
        if (qint64(image.height()) * factor * CodeDots(maxDots) <= MaxBuiltDots) {
            try {
                const QImage code = PrintedPicture(image, PictureRole::Code, maxDots);
                Check(
                    code.format() == QImage::Format_Mono && code.width() <= CodeDots(maxDots)
                        && (image.width() > CodeDots(maxDots) || code.width() % image.width() == 0),
                    "a code wider than its share or not enlarged by a whole factor",
                    [&] { return input() + QStringList{describe(code)}; });
            } catch (const XpError &e) {
                Check(!e.message().isEmpty(), "a code refused without a message", input);
            }
        }
    }

    const QImage fitted = FitToDots(image, maxDots, scaleUp);
    if (maxDots < 1) {
        Check(fitted.isNull(), "an image fitted to no dots", input);
        return 0;
    }
    Check(!fitted.isNull(), "no fitted image", input);
    Check(fitted.format() == QImage::Format_RGB32, "the fitted image is not RGB32",
          [&] { return input() + QStringList{describe(fitted)}; });
    Check(fitted.width() <= maxDots, "wider than the paper",
          [&] { return input() + QStringList{describe(fitted)}; });
    if (image.width() > maxDots) {
        const qint64 rows = std::max<qint64>(
            1, (qint64(image.height()) * maxDots + image.width() / 2) / image.width());
        Check(fitted.width() == maxDots && fitted.height() == rows, "the shape is not kept",
              [&] { return input() + QStringList{describe(fitted)}; });
    } else {
        const int factor = scaleUp ? std::max(1, maxDots / image.width()) : 1;
        Check(fitted.size() == image.size() * factor, "not enlarged by a whole factor",
              [&] { return input() + QStringList{describe(fitted)}; });
    }

    const QImage mono = Dither(fitted);
    Check(mono.format() == QImage::Format_Mono && mono.size() == fitted.size(),
          "the dithered image is not 1-bit at the fitted size",
          [&] { return input() + QStringList{describe(mono)}; });
    Check(mono.colorTable().value(1) == qRgb(0, 0, 0), "index 1 is not black", input);
    bool blackAndWhite = true;
    for (int y = 0; y < fitted.height() && blackAndWhite; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(fitted.constScanLine(y));
        for (int x = 0; x < fitted.width() && blackAndWhite; ++x)
            blackAndWhite = row[x] == qRgb(0, 0, 0) || row[x] == qRgb(255, 255, 255);
    }
    for (int y = 0; y < fitted.height() && blackAndWhite; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(fitted.constScanLine(y));
        for (int x = 0; x < fitted.width(); ++x) {
            const bool ink = monoIndex(mono, x, y) == 1;
            if (ink != (row[x] == qRgb(0, 0, 0)))
                Fail("a black-and-white image changed by dithering",
                     input() + QStringList{QStringLiteral("at %1, %2").arg(x).arg(y)});
        }
    }

    const QByteArray raster = EncodeRaster(mono, options);
    const int width = mono.width();
    const int padding = options.centreOnDots > width ? (options.centreOnDots - width) / 2 : 0;
    const int rowBytes = (padding + width + 7) / 8;
    const int bandRows = std::clamp(options.bandRows, 1, 0xFFFF);
    qsizetype at = 0;
    int y = 0;
    while (at < raster.size()) {
        Check(raster.size() - at >= 8 && raster.mid(at, 4) == QByteArray("\x1d\x76\x30\x00", 4),
              "not a GS v 0 0 command", input);
        const int x = quint8(raster[at + 4]) | quint8(raster[at + 5]) << 8;
        const int rows = quint8(raster[at + 6]) | quint8(raster[at + 7]) << 8;
        Check(x == rowBytes, "the wrong bytes per row", input);
        Check(rows >= 1 && rows <= bandRows && y + rows <= mono.height(),
              "a band of the wrong height",
              [&] { return input() + QStringList{QString::number(rows)}; });
        at += 8;
        Check(raster.size() - at >= qsizetype(rows) * rowBytes, "a band cut short", input);
        for (int row = 0; row < rows; ++row, ++y, at += rowBytes) {
            for (int dot = 0; dot < rowBytes * 8; ++dot) {
                const bool ink = (quint8(raster[at + dot / 8]) >> (7 - dot % 8)) & 1;
                const int px = dot - padding;
                const bool expected = px >= 0 && px < width && monoIndex(mono, px, y) == 1;
                if (ink != expected)
                    Fail("a dot that is not the dithered image's",
                         input() + QStringList{QStringLiteral("row %1 dot %2").arg(y).arg(dot)});
            }
        }
    }
    Check(y == mono.height(), "rows lost", input);
    return 0;
}
