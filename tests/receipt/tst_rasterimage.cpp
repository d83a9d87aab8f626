/*
 * Checks the path of a picture from file to printer: ReadPicture loads it within a pixel limit,
 * FitToDots sizes it and lays it on white, Dither reduces it to one bit per dot with index 1 as
 * ink, and EncodeRaster packs the dots into GS v 0 commands. Each stage is tested alone with small
 * pictures drawn from characters or formulas, and scaledUpCodeStaysSharp chains the last three.
 * The helper bands() takes an encoding apart again, so tests can look at headers and dot data
 * separately.
 */
#include "receipt/RasterImage.h"

#include "base/Error.h"

#include <QBuffer>
#include <QTest>

// Pictures for a receipt printer: fitting to the paper's dots, dithering to black and white,
// and the GS v 0 bytes a printer receives.

using namespace Qt::StringLiterals;

namespace {

// An image drawn in characters: '#' black, '.' white, ' ' transparent (black underneath, so
// a transparent pixel taken at its colour prints black).
QImage drawn(const QStringList &rows, QImage::Format format = QImage::Format_RGB32)
{
    // The canvas is ARGB32 so that a space can be transparent at all. The first row sets the
    // width, so the list must not be empty and no row may be shorter than the first.
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QChar c = rows[y][x];
            image.setPixel(x, y,
                           c == u'#'   ? qRgb(0, 0, 0)
                           : c == u' ' ? qRgba(0, 0, 0, 0)
                                       : qRgb(255, 255, 255));
        }
    }
    return image.convertToFormat(format);
}

// The same picture as a 1-bit image whose colour table has index 0 as ink.
QImage inkAtZero(const QImage &image)
{
    // Inverting flips every index and the swapped colour table flips the meaning back, so the
    // picture looks the same while its stored bits are the opposite. An encoder that copied bits
    // without looking at the colour table would print this one as a negative.
    QImage mono = Dither(image);
    mono.invertPixels();
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return mono;
}

// pixel() resolves the colour table, so images of different formats and index orders can be
// compared by what they show. Alpha is ignored by qGray.
bool isBlack(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

double blackShare(const QImage &image)
{
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            black += isBlack(image, x, y);
    }
    return double(black) / (image.width() * image.height());
}

// A square of scattered black and white modules, as in a QR code.
QImage modules(int side, QImage::Format format)
{
    // The formula is fixed, so each run draws the same picture; at 0,0 it gives 0, which makes the
    // first module black.
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y,
                           (x * 7 + y * 13 + x * y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image.convertToFormat(format);
}

// 10 x 3: both ends, a full row, every other dot. Rows of two bytes, six bits of padding.
const QStringList TenByThree{u"#........#"_s, u"##########"_s, u"#.#.#.#.#."_s};

// A picture file's bytes, written by Qt.
QByteArray pictureFile(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    // readPicture compares a pixel with this exact colour, so the format must be lossless, as PNG
    // and BMP are.
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One GS v 0 command taken apart: bytes per row and row count from its header, then rowBytes *
// rows bytes of dots.
struct Band
{
    int rowBytes;
    int rows;
    QByteArray data;
};

// The bands of an encoding; fails the test on any byte that is not a GS v 0 0 command.
QList<Band> bands(const QByteArray &bytes)
{
    QList<Band> out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8
            || !bytes.mid(at, 4).startsWith(QByteArray::fromHex("1d763000"))) {
            // QFAIL would add a bare return, which a function with a result cannot use, so the
            // failure is recorded directly and an empty list goes back to the caller, which keeps
            // running.
            QTest::qFail("not a GS v 0 0 command", __FILE__, __LINE__);
            return {};
        }
        Band band;
        // Both sizes are low byte first: 2C 01 is 44 + 256 = 300 rows. Without the quint8 casts a
        // byte from 0x80 up would be negative where char is signed and spoil the sum.
        band.rowBytes = quint8(bytes[at + 4]) | quint8(bytes[at + 5]) << 8;
        band.rows = quint8(bytes[at + 6]) | quint8(bytes[at + 7]) << 8;
        band.data = bytes.mid(at + 8, qsizetype(band.rowBytes) * band.rows);
        // The step uses the size the header claims, while mid() above returns fewer bytes if the
        // input ends early. A short last band therefore leaves at beyond the end, which the check
        // after the loop catches.
        at += 8 + qsizetype(band.rowBytes) * band.rows;
        out << band;
    }
    if (at != bytes.size())
        QTest::qFail("the last band is cut short", __FILE__, __LINE__);
    return out;
}

} // namespace

// The slots share no members; every test builds its own images, so they can run singly or in any
// order.
class TestRasterImage : public QObject
{
    Q_OBJECT

private slots:
    void readPicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("maxPixels");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QString>("expectedError"); // the start of the text

        QTest::addRow("PNG") << pictureFile({30, 20}, "PNG") << MaxPicturePixels << QSize(30, 20)
                             << QString();
        QTest::addRow("BMP") << pictureFile({30, 20}, "BMP") << MaxPicturePixels << QSize(30, 20)
                             << QString();
        QTest::addRow("at the limit")
            << pictureFile({100, 100}, "PNG") << qint64(10000) << QSize(100, 100) << QString();
        // 100 x 100 is 10000 pixels: a limit of 10000 lets it pass and 9999 does not, so the limit
        // itself is allowed. The message shows 9999 rounded, as 0.01 million.
        QTest::addRow("one pixel over the limit")
            << pictureFile({100, 100}, "PNG") << qint64(9999) << QSize()
            << u"The picture logo.png is too large: 100 x 100 pixels, at most 0.01 million."_s;
        QTest::addRow("text PBM over the limit")
            << QByteArray("P1\n# a comment\n3 2\n1 0 1\n0 1 0\n") << qint64(5) << QSize()
            << u"The picture logo.png is too large: 3 x 2 pixels"_s;
        QTest::addRow("not a picture") << QByteArray("TOTAL 12.50\n") << MaxPicturePixels << QSize()
                                       << u"The picture logo.png cannot be read: "_s;
        QTest::addRow("empty file") << QByteArray() << MaxPicturePixels << QSize()
                                    << u"The picture logo.png cannot be read: "_s;
    }

    void readPicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, maxPixels);
        QFETCH(QSize, expectedSize);
        QFETCH(QString, expectedError);
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        try {
            const QImage image = ReadPicture(buffer, u"logo.png"_s, maxPixels);
            QVERIFY2(expectedError.isEmpty(), "no error");
            QCOMPARE(image.size(), expectedSize);
            QCOMPARE(image.pixel(0, 0), qRgb(10, 200, 30));
        } catch (const XpError &error) {
            QVERIFY2(!expectedError.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().startsWith(expectedError), qPrintable(error.message()));
        }
    }

    void encodeRaster_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("centreOnDots");
        QTest::addColumn<QByteArray>("expected");

        // Header 1D 76 30 00, x = 2 bytes, y = 3 rows; then 80 40 / FF C0 / AA 80.
        const QByteArray tenByThree = QByteArray::fromHex("1d76300002000300"
                                                          "8040ffc0aa80");
        // Ten dots take two bytes, leftmost dot in the high bit: #........# is 10000000 01 plus
        // six white padding bits, 80 40. The next rows store the same drawing in other formats and
        // must give the same bytes.
        QTest::addRow("10x3 RGB32") << drawn(TenByThree) << 0 << tenByThree;
        QTest::addRow("10x3 grey")
            << drawn(TenByThree, QImage::Format_Grayscale8) << 0 << tenByThree;
        QTest::addRow("10x3 dithered") << Dither(drawn(TenByThree)) << 0 << tenByThree;
        QTest::addRow("10x3 one bit, ink at index 0")
            << inkAtZero(drawn(TenByThree)) << 0 << tenByThree;
        // MonoLSB keeps the leftmost dot in bit 0, the reverse of the printer's order, so copying
        // its bytes would mirror each group of eight dots.
        QTest::addRow("10x3 one bit LSB first")
            << Dither(drawn(TenByThree)).convertToFormat(QImage::Format_MonoLSB) << 0 << tenByThree;
        QTest::addRow("transparent is white")
            << drawn({u"#        #"_s, u"##########"_s, u"# # # # # "_s}, QImage::Format_ARGB32)
            << 0 << tenByThree;
        // Centred on 16 dots: three white dots on the left, the rest of the second byte
        // white: 10 08 / 1F F8 / 15 50.
        QTest::addRow("centred on 16 dots") << drawn(TenByThree) << 16
                                            << QByteArray::fromHex("1d76300002000300"
                                                                   "1008"
                                                                   "1ff8"
                                                                   "1550");
        // Ten dots to spare: five on the left, x = 3 bytes; 00 20 10 / 00 3F F0 / 00 2A A0.
        QTest::addRow("centred on 30 dots") << drawn(TenByThree) << 30
                                            << QByteArray::fromHex("1d76300003000300"
                                                                   "002010"
                                                                   "003ff0"
                                                                   "002aa0");
        // An odd dot to spare goes to the right.
        QTest::addRow("centred on 31 dots") << drawn(TenByThree) << 31
                                            << QByteArray::fromHex("1d76300003000300"
                                                                   "002010"
                                                                   "003ff0"
                                                                   "002aa0");
        QTest::addRow("paper no wider than the image") << drawn(TenByThree) << 10 << tenByThree;
        QTest::addRow("one whole byte")
            << drawn({u"#......#"_s}) << 0 << QByteArray::fromHex("1d7630000100010081");
        QTest::addRow("one dot") << drawn({u"#"_s}) << 0
                                 << QByteArray::fromHex("1d7630000100010080");
        QTest::addRow("nine white dots")
            << drawn({u"........."_s}) << 0 << QByteArray::fromHex("1d763000020001000000");
        // A null image gives no bytes at all, not a header with zero rows.
        QTest::addRow("no image") << QImage() << 384 << QByteArray();
    }

    void encodeRaster()
    {
        QFETCH(QImage, image);
        QFETCH(int, centreOnDots);
        QFETCH(QByteArray, expected);
        RasterOptions options;
        options.centreOnDots = centreOnDots;
        QCOMPARE(EncodeRaster(image, options).toHex(' '), expected.toHex(' '));
    }

    void bandsSplitAtTheLimit_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bandRows");
        QTest::addColumn<QList<int>>("expected");

        QTest::addRow("one band, below the limit") << 100 << 128 << QList<int>{100};
        QTest::addRow("exactly the limit") << 128 << 128 << QList<int>{128};
        QTest::addRow("one row over") << 129 << 128 << QList<int>{128, 1};
        QTest::addRow("three bands") << 300 << 128 << QList<int>{128, 128, 44};
        QTest::addRow("bands over 255 rows use yH") << 700 << 300 << QList<int>{300, 300, 100};
        // The three-band expectation holds only while RasterBandRows lies between 100 and 149;
        // with 128 the last band has 44 rows.
        QTest::addRow("default limit")
            << 300 << RasterOptions().bandRows
            << QList<int>{RasterBandRows, RasterBandRows, 300 - 2 * RasterBandRows};
        // A limit of zero counts as one, since bands of no rows would never get through the
        // picture.
        QTest::addRow("no limit below one row") << 3 << 0 << QList<int>{1, 1, 1};
        // The row count has 16 bits in the header, so the limit is held to 65535 and 70000 - 65535
        // = 4465 rows are left.
        QTest::addRow("limit above yL yH") << 70000 << 100000 << QList<int>{65535, 4465};
    }

    void bandsSplitAtTheLimit()
    {
        QFETCH(int, height);
        QFETCH(int, bandRows);
        QFETCH(QList<int>, expected);
        // Every row different, so a row lost, repeated or swapped at a band's edge shows.
        QImage image(11, height, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // setPixel below reaches only dots 0 to 10, so the fill is what gives the padding bits a
        // known value.
        image.fill(0);
        // Row y draws the low eleven bits of y, so the pattern comes round again after 2048 rows,
        // but two neighbouring rows always differ.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 11; ++x)
                image.setPixel(x, y, (y >> x) & 1);
        }
        RasterOptions options;
        options.bandRows = bandRows;

        const QList<Band> split = bands(EncodeRaster(image, options));
        QList<int> rows;
        QByteArray data;
        for (const Band &band : split) {
            QCOMPARE(band.rowBytes, 2);
            rows << band.rows;
            data += band.data;
        }
        QCOMPARE(rows, expected);

        QByteArray drawnRows;
        for (int y = 0; y < height; ++y) {
            const int bits = y & 0x7FF; // dot x is bit x of the row number
            // The expected bytes are worked out without the encoder: dot 0 goes to bit 15 and the
            // high byte comes first. Row 5 is binary 101, dots 0 and 2, so 8000 + 2000 = A000,
            // bytes A0 00.
            int value = 0;
            for (int x = 0; x < 11; ++x)
                value |= ((bits >> x) & 1) << (15 - x);
            drawnRows += char(value >> 8);
            drawnRows += char(value & 0xFF);
        }
        QVERIFY(data == drawnRows);
    }

    void ditherKeepsBlackAndWhite_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addRow("RGB32") << modules(37, QImage::Format_RGB32);
        QTest::addRow("ARGB32, opaque") << modules(37, QImage::Format_ARGB32);
        QTest::addRow("grey") << modules(37, QImage::Format_Grayscale8);
        QTest::addRow("indexed") << modules(37, QImage::Format_Indexed8);
        QTest::addRow("one bit, ink at index 0") << inkAtZero(modules(37, QImage::Format_RGB32));
        QTest::addRow("10x3") << drawn(TenByThree);
    }

    void ditherKeepsBlackAndWhite()
    {
        QFETCH(QImage, image);
        const QImage mono = Dither(image);
        QCOMPARE(mono.format(), QImage::Format_Mono);
        QCOMPARE(mono.size(), image.size());
        // Index 1 is ink, as GS v 0 wants its bits.
        QCOMPARE(mono.color(1), qRgb(0, 0, 0));
        QCOMPARE(mono.color(0), qRgb(255, 255, 255));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isBlack(mono, x, y) != isBlack(image, x, y))
                    QFAIL(qPrintable(u"dot %1,%2 changed"_s.arg(x).arg(y)));
            }
        }
    }

    void ditherShadesByShare_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<double>("expectedBlack");

        QTest::addRow("mid-grey") << qRgb(128, 128, 128) << 0.5;
        QTest::addRow("dark grey") << qRgb(64, 64, 64) << 0.75;
        QTest::addRow("light grey") << qRgb(192, 192, 192) << 0.25;
        // Green weighs more in luminance than blue: mid-green is lighter than mid-blue.
        QTest::addRow("green") << qRgb(0, 160, 0) << 1.0 - qGray(0, 160, 0) / 255.0;
        // qGray weighs red, green and blue 11:16:5 out of 32. Blue 255 gives 39, so about 0.85
        // black; the green 160 above gives 80, about 0.69.
        QTest::addRow("blue") << qRgb(0, 0, 255) << 1.0 - qGray(0, 0, 255) / 255.0;
        // Paper-coloured background of a photo: no scattered dots.
        QTest::addRow("near white") << qRgb(245, 245, 245) << 0.0;
        // In proportion 12 would give 0.95 black, which is 0.05 off and fails the tolerance, so
        // near black has to come out solid.
        QTest::addRow("near black") << qRgb(12, 12, 12) << 1.0;
        QTest::addRow("transparent black") << qRgba(0, 0, 0, 0) << 0.0;
        // Laid on white, alpha 128 leaves 255 - 128 = 127, a mid-grey.
        QTest::addRow("half-transparent black") << qRgba(0, 0, 0, 128) << 0.5;
    }

    void ditherShadesByShare()
    {
        QFETCH(QRgb, colour);
        QFETCH(double, expectedBlack);
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(colour);
        const QImage mono = Dither(image);
        const double share = blackShare(mono);
        if (qAbs(share - expectedBlack) > 0.03)
            QFAIL(qPrintable(u"%1 black, expected %2"_s.arg(share).arg(expectedBlack)));
        // Spread evenly, not in clumps: every 8 x 8 square of a grey shows about its share.
        if (expectedBlack > 0.1 && expectedBlack < 0.9) {
            // Solid results have no pattern to judge. Otherwise a square has 64 dots and 0.15 is
            // 9.6 of them, so mid-grey must show 23 to 41 black dots in each.
            for (int y = 0; y < mono.height(); y += 8) {
                for (int x = 0; x < mono.width(); x += 8) {
                    const double square = blackShare(mono.copy(x, y, 8, 8));
                    QVERIFY2(qAbs(square - expectedBlack) < 0.15,
                             qPrintable(u"at %1,%2: %3 black"_s.arg(x).arg(y).arg(square)));
                }
            }
        }
    }

    void fitToDots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxDots");
        QTest::addColumn<bool>("scaleUp");
        QTest::addColumn<QSize>("expected");

        QTest::addRow("wide photo on 58 mm") << QSize(800, 400) << 384 << false << QSize(384, 192);
        QTest::addRow("tall logo on 80 mm")
            << QSize(1152, 3000) << 576 << false << QSize(576, 1500);
        // 3 * 576 / 1000 is 1.73, rounded to 2 rows; in the next case 384 / 2000 is 0.19, which
        // would round to no row and is raised to 1.
        QTest::addRow("rows rounded") << QSize(1000, 3) << 576 << false << QSize(576, 2);
        QTest::addRow("at least one row") << QSize(2000, 1) << 384 << false << QSize(384, 1);
        QTest::addRow("exactly the paper") << QSize(384, 10) << 384 << false << QSize(384, 10);
        QTest::addRow("narrower, kept") << QSize(100, 50) << 384 << false << QSize(100, 50);
        // 384 / 100 is 3 in whole numbers, so 300 dots and not the full 384. With 200 dots the
        // factor is 1 and the picture stays as it is.
        QTest::addRow("narrower, scaled up by a whole factor")
            << QSize(100, 50) << 384 << true << QSize(300, 150);
        QTest::addRow("less than twice narrower, kept")
            << QSize(200, 100) << 384 << true << QSize(200, 100);
        QTest::addRow("wider, scale up asked") << QSize(800, 400) << 384 << true << QSize(384, 192);
        QTest::addRow("no dots") << QSize(100, 50) << 0 << false << QSize();
        QTest::addRow("no image") << QSize() << 384 << true << QSize();
    }

    void fitToDots()
    {
        QFETCH(QSize, size);
        QFETCH(int, maxDots);
        QFETCH(bool, scaleUp);
        QFETCH(QSize, expected);
        QImage image;
        // A default QSize is invalid, so the no-image case hands FitToDots a null image.
        if (size.isValid()) {
            image = QImage(size, QImage::Format_ARGB32);
            image.fill(qRgb(90, 90, 90));
        }
        const QImage fitted = FitToDots(image, maxDots, scaleUp);
        if (!expected.isValid()) {
            QVERIFY(fitted.isNull());
            return;
        }
        QCOMPARE(fitted.size(), expected);
        QCOMPARE(fitted.format(), QImage::Format_RGB32);
        QCOMPARE(fitted.pixel(expected.width() / 2, expected.height() / 2), qRgb(90, 90, 90));
    }

    void fitToDotsTransparentIsWhite_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxDots");
        QTest::addColumn<bool>("scaleUp");
        // The cases take the three ways through sizing: kept at 40 dots, reduced to 384, enlarged
        // nine times to 360. Transparency has to be resolved on each.
        QTest::addRow("kept") << QSize(40, 20) << 384 << false;
        QTest::addRow("scaled down") << QSize(1000, 20) << 384 << false;
        QTest::addRow("scaled up") << QSize(40, 20) << 384 << true;
    }

    void fitToDotsTransparentIsWhite()
    {
        QFETCH(QSize, size);
        QFETCH(int, maxDots);
        QFETCH(bool, scaleUp);
        // Left half transparent black, right half black at half opacity.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < size.height(); ++y) {
            for (int x = size.width() / 2; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 128));
        }
        const QImage fitted = FitToDots(image, maxDots, scaleUp);
        QVERIFY(!fitted.hasAlphaChannel());
        const int y = fitted.height() / 2;
        // The samples stay clear of the middle, where scaling may mix the two halves.
        QCOMPARE(fitted.pixel(0, y), qRgb(255, 255, 255));
        QCOMPARE(fitted.pixel(fitted.width() / 4, y), qRgb(255, 255, 255));
        // Black at alpha 128 on white is 255 - 128 = 127; the margin of 2 allows for rounding.
        QVERIFY(qAbs(qGray(fitted.pixel(fitted.width() * 3 / 4, y)) - 127) <= 2);
        QVERIFY(qAbs(qGray(fitted.pixel(fitted.width() - 1, y)) - 127) <= 2);
    }

    // A small QR code enlarged for the paper keeps square modules of pure black and white,
    // so it reaches the printer dot for dot.
    void scaledUpCodeStaysSharp()
    {
        const QImage code = modules(21, QImage::Format_RGB32);
        // Fitting comes first so that Dither works on the final dots. 384 / 21 is 18 in whole
        // numbers, hence 378, and pure black and white pass through Dither unchanged.
        const QImage mono = Dither(FitToDots(code, PaperDots58mm, true));
        QCOMPARE(mono.size(), QSize(378, 378)); // 18 dots a module
        for (int y = 0; y < mono.height(); ++y) {
            for (int x = 0; x < mono.width(); ++x) {
                if (isBlack(mono, x, y) != isBlack(code, x / 18, y / 18))
                    QFAIL(qPrintable(u"dot %1,%2 is not its module's"_s.arg(x).arg(y)));
            }
        }
        RasterOptions options;
        options.centreOnDots = PaperDots58mm;
        const QList<Band> split = bands(EncodeRaster(mono, options));
        QCOMPARE(split.size(), 3);            // 378 rows: 128 + 128 + 122
        QCOMPARE(split.first().rowBytes, 48); // 3 white dots, 378 dots, 3 white dots
        // The first row starts with three white dots, then the code's first module.
        QCOMPARE(quint8(split.first().data[0]) & 0xE0, 0);
        // 0xE0 covered the three margin bits; 0x10 is the fourth, the code's first dot.
        QCOMPARE(bool(quint8(split.first().data[0]) & 0x10), isBlack(code, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestRasterImage)
#include "tst_rasterimage.moc"
