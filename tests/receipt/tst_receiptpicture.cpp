#include "common/ZbarRead.h"
#include "base/Error.h"
#include "receipt/QrCode.h"
#include "receipt/RasterImage.h"
#include "receipt/ReceiptPicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Pictures on a receipt: the line that names one in the receipt's text, the picture as the
// journal keeps it, its size on each paper, and QR codes that a scanner reads back.

using namespace Qt::StringLiterals;

namespace {

const QString HashA = QString(64, u'a');
const QString HashDigits = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;

// A text of `bytes` ASCII letters that do not repeat in short runs.
QString letters(int bytes)
{
    QString text(bytes, u'a');
    for (int i = 0; i < bytes; ++i)
        text[i] = QChar(u'a' + (i * 7 + i / 26) % 26);
    return text;
}

QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool ink(const QImage &mono, int x, int y)
{
    return mono.pixelIndex(x, y) == 1;
}

} // namespace

class TestReceiptPicture : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty(),
                 "zbarimg (zbar-tools) reads the codes back");
    }

    void lineRoundTrip_data()
    {
        QTest::addColumn<PictureRef>("ref");
        QTest::addColumn<QString>("line");
        QTest::addRow("logo") << PictureRef{PictureRole::Logo, HashDigits}
                              << u"\uFFFClogo:"_s + HashDigits + u"\n"_s;
        QTest::addRow("code") << PictureRef{PictureRole::Code, HashA}
                              << u"\uFFFCcode:"_s + HashA + u"\n"_s;
    }
    void lineRoundTrip()
    {
        QFETCH(PictureRef, ref);
        QFETCH(QString, line);
        QCOMPARE(PictureLine(ref), line);
        QVERIFY(line.endsWith(u'\n'));
        const std::optional<PictureRef> parsed = ParsePictureLine(QStringView(line).chopped(1));
        QVERIFY(parsed);
        QCOMPARE(*parsed, ref);
    }

    // Only a line exactly as PictureLine writes it names a picture; anything else is text.
    void otherLinesAreNoPictures_data()
    {
        QTest::addColumn<QString>("line");
        const QString good = u"\uFFFClogo:"_s + HashDigits;
        QTest::addRow("empty") << QString();
        QTest::addRow("the marker alone") << u"\uFFFC"_s;
        QTest::addRow("with its break") << good + u"\n"_s;
        QTest::addRow("no marker") << u"logo:"_s + HashDigits;
        QTest::addRow("text before") << u" "_s + good;
        QTest::addRow("text after") << good + u" "_s;
        QTest::addRow("other word") << u"\uFFFCpict:"_s + HashDigits;
        QTest::addRow("word in capitals") << u"\uFFFCLOGO:"_s + HashDigits;
        QTest::addRow("no colon") << u"\uFFFClogo-"_s + HashDigits;
        QTest::addRow("hash in capitals") << u"\uFFFClogo:"_s + HashDigits.toUpper();
        QTest::addRow("63 digits") << u"\uFFFClogo:"_s + HashDigits.chopped(1);
        QTest::addRow("65 digits") << u"\uFFFClogo:"_s + HashDigits + u"0"_s;
        QTest::addRow("not hex") << u"\uFFFCcode:"_s + HashDigits.chopped(1) + u"g"_s;
        QTest::addRow("full-width digit") << u"\uFFFCcode:"_s + HashDigits.chopped(1) + u"１"_s;
    }
    void otherLinesAreNoPictures()
    {
        QFETCH(QString, line);
        QCOMPARE(ParsePictureLine(line), std::nullopt);
    }

    void picturesNamedInOrderOnce()
    {
        const PictureRef logo{PictureRole::Logo, HashA};
        const PictureRef code{PictureRole::Code, HashDigits};
        const QString text = PictureLine(logo) + u"店\n"_s + PictureLine(code) + PictureLine(logo)
                             + u"x"_s + PictureLine(code); // the last is no line of its own
        QCOMPARE(PicturesNamed(text), (QList<PictureRef>{logo, code}));
    }

    void missingPictureIsRefused_data()
    {
        QTest::addColumn<ReceiptPictures>("pictures");
        QTest::addColumn<bool>("refused");
        const QImage some = filled({4, 4}, qRgb(0, 0, 0));
        QTest::addRow("none") << ReceiptPictures{} << true;
        QTest::addRow("another") << ReceiptPictures{{HashDigits, some}} << true;
        QTest::addRow("a null image") << ReceiptPictures{{HashA, QImage()}} << true;
        QTest::addRow("present") << ReceiptPictures{{HashA, some}} << false;
    }
    void missingPictureIsRefused()
    {
        QFETCH(ReceiptPictures, pictures);
        QFETCH(bool, refused);
        const QString text = u"店\n"_s + PictureLine({PictureRole::Code, HashA}) + u"谢谢\n"_s;
        try {
            CheckPictures(text, pictures);
            QVERIFY(!refused);
        } catch (const XpError &e) {
            QVERIFY(refused);
            QCOMPARE(e.message(), u"A picture of the receipt is missing."_s);
        }
    }

    // The journal keeps a picture once by its hash: the same picture gives the same bytes and
    // hash, the hash is the bytes' SHA-256, and the bytes give the picture back.
    void storedPicture()
    {
        QImage logo(7, 3, QImage::Format_ARGB32);
        logo.fill(qRgba(200, 10, 30, 128));
        logo.setPixel(2, 1, qRgb(0, 0, 0));
        const StoredPicture stored = StorePicture(logo);
        QCOMPARE(stored.hash,
                 QString::fromLatin1(
                     QCryptographicHash::hash(stored.png, QCryptographicHash::Sha256).toHex()));
        QVERIFY(ParsePictureLine(
            QStringView(PictureLine({PictureRole::Logo, stored.hash})).chopped(1)));
        QCOMPARE(StorePicture(logo).png, stored.png);
        QImage back;
        QVERIFY(back.loadFromData(stored.png, "PNG"));
        QCOMPARE(back.convertToFormat(QImage::Format_ARGB32), logo);
        logo.setPixel(0, 0, qRgb(0, 0, 0));
        QVERIFY(StorePicture(logo).hash != stored.hash);
        const StoredPicture none = StorePicture(QImage());
        QVERIFY(none.hash.isEmpty() && none.png.isEmpty());
    }

    void paperDotsForColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("dots");
        QTest::addRow("32") << 32 << PaperDots58mm;
        QTest::addRow("47") << 47 << PaperDots58mm;
        QTest::addRow("48") << 48 << PaperDots80mm;
        QTest::addRow("64") << 64 << PaperDots80mm;
    }
    void paperDotsForColumns()
    {
        QFETCH(int, columns);
        QFETCH(int, dots);
        QCOMPARE(PaperDotsForColumns(columns), dots);
    }

    // A logo is never enlarged and at most the paper's width; a code is at most 3/4 of it, and
    // a small code is enlarged by whole factors.
    void printedSize_data()
    {
        QTest::addColumn<PictureRole>("role");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("paperDots");
        QTest::addColumn<QSize>("printed");
        const auto logo = PictureRole::Logo;
        const auto code = PictureRole::Code;
        QTest::addRow("small logo, 58 mm") << logo << QSize(100, 40) << 384 << QSize(100, 40);
        QTest::addRow("small logo, 80 mm") << logo << QSize(100, 40) << 576 << QSize(100, 40);
        QTest::addRow("logo as wide as 80 mm") << logo << QSize(576, 9) << 576 << QSize(576, 9);
        QTest::addRow("wide logo, 58 mm") << logo << QSize(800, 200) << 384 << QSize(384, 96);
        QTest::addRow("wide logo, 80 mm") << logo << QSize(800, 200) << 576 << QSize(576, 144);
        QTest::addRow("tall logo keeps its width")
            << logo << QSize(300, 2000) << 384 << QSize(300, 2000);
        QTest::addRow("code 29, 58 mm: x9") << code << QSize(29, 29) << 384 << QSize(261, 261);
        QTest::addRow("code 29, 80 mm: x14") << code << QSize(29, 29) << 576 << QSize(406, 406);
        QTest::addRow("code filling 3/4 of 80 mm")
            << code << QSize(432, 432) << 576 << QSize(432, 432);
        QTest::addRow("code just over half, 80 mm: as is")
            << code << QSize(217, 217) << 576 << QSize(217, 217);
        QTest::addRow("code of half, 80 mm: x2")
            << code << QSize(216, 216) << 576 << QSize(432, 432);
        QTest::addRow("large code, 58 mm") << code << QSize(600, 600) << 384 << QSize(288, 288);
    }
    void printedSize()
    {
        QFETCH(PictureRole, role);
        QFETCH(QSize, picture);
        QFETCH(int, paperDots);
        QFETCH(QSize, printed);
        // White with a black quarter at the top left, a finder wide enough for any paper.
        QImage image = filled(picture, qRgb(255, 255, 255));
        const QRect quarter(0, 0, std::max(1, picture.width() / 4),
                            std::max(1, picture.height() / 4));
        image.setPixel(0, 0, qRgb(0, 0, 0));
        for (int y = 0; y < quarter.height(); ++y) {
            for (int x = 0; x < quarter.width(); ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        }
        const QImage out = PrintedPicture(image, role, paperDots);
        QCOMPARE(out.size(), printed);
        QCOMPARE(out.format(), QImage::Format_Mono);
        QVERIFY(ink(out, 0, 0));
        QVERIFY(!ink(out, out.width() - 1, out.height() - 1));
    }

    // A QR code drawn one pixel per module prints every module as a square of whole dots.
    void printedCodeKeepsModulesSharp_data()
    {
        QTest::addColumn<int>("paperDots");
        QTest::addRow("58 mm") << 384;
        QTest::addRow("80 mm") << 576;
    }
    void printedCodeKeepsModulesSharp()
    {
        QFETCH(int, paperDots);
        const QImage code = QrCodeImage(u"https://shop.example/pay?id=42"_s);
        QCOMPARE(code.width(), 37); // version 2
        const QImage out = PrintedPicture(code, PictureRole::Code, paperDots);
        QCOMPARE(out.size(), code.size() * (CodeDots(paperDots) / 37));
        const int f = out.width() / code.width();
        QVERIFY(f >= 2);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                if (ink(out, x, y) != ink(code, x / f, y / f))
                    QFAIL(qPrintable(u"dot %1,%2"_s.arg(x).arg(y)));
            }
        }
    }

    // A code whose modules would print under 2 dots wide is refused: a long text on 58 mm
    // paper, or a picture of a code shrunk too far; the same fits on wider paper.
    void tooFineCodeIsRefused_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("paperDots");
        QTest::addColumn<bool>("refused");
        const QImage v29 = QrCodeImage(letters(1200)); // 141 modules with the quiet zone
        const QImage v30 = QrCodeImage(letters(1300)); // 145
        QVERIFY(v29.width() == 141 && v30.width() == 145);
        QTest::addRow("141 modules on 58 mm: x2") << v29 << 384 << false;
        QTest::addRow("145 modules on 58 mm: 1 dot each") << v30 << 384 << true;
        QTest::addRow("145 modules on 80 mm: x2") << v30 << 576 << false;
        // 65 modules drawn 3 pixels each, shrunk to 150 or 105 dots: 2.3 or 1.6 per module.
        const QImage v10 = QrCodeImage(letters(200));
        QVERIFY(v10.width() == 65);
        const QImage drawn3 = v10.scaled(195, 195);
        QTest::addRow("shrunk to 2.3 dots a module") << drawn3 << 200 << false;
        QTest::addRow("shrunk to 1.6 dots a module") << drawn3 << 140 << true;
        // A speck above the code does not hide its finder.
        QImage speck = v30.convertToFormat(QImage::Format_RGB32);
        for (int x = 60; x < 66; ++x)
            speck.setPixel(x, 1, qRgb(0, 0, 0));
        QTest::addRow("speck above a fine code") << speck << 384 << true;
    }
    void tooFineCodeIsRefused()
    {
        QFETCH(QImage, picture);
        QFETCH(int, paperDots);
        QFETCH(bool, refused);
        try {
            const QImage out = PrintedPicture(picture, PictureRole::Code, paperDots);
            QVERIFY(!refused);
            QVERIFY(out.width() <= CodeDots(paperDots));
        } catch (const XpError &e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(u"The QR code is too fine for this paper"_s),
                     qPrintable(e.message()));
        }
        // A logo is never judged so.
        QVERIFY(!PrintedPicture(picture, PictureRole::Logo, paperDots).isNull());
    }

    // On paper narrower than any receipt printer's no code prints at 2 dots a module, whatever
    // the picture (one without a finder pattern too); it is refused, never printed wider than
    // its share. A logo still prints there.
    void codeOnPaperTooNarrow_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("paperDots");
        QTest::addColumn<bool>("refused");
        const QImage v1 = QrCodeImage(u"Hello"_s); // 29 with the quiet zone
        const QImage blank = filled(QSize(4, 6), qRgb(255, 255, 255));
        QTest::addRow("one dot, no finder") << blank << 1 << true;
        QTest::addRow("one dot, a code") << v1 << 1 << true;
        QTest::addRow("55 dots: a share of 41") << v1 << 55 << true;
        QTest::addRow("80 dots: a share of 60, 2 dots a module") << v1 << 80 << false;
    }
    void codeOnPaperTooNarrow()
    {
        QFETCH(QImage, picture);
        QFETCH(int, paperDots);
        QFETCH(bool, refused);
        try {
            const QImage out = PrintedPicture(picture, PictureRole::Code, paperDots);
            QVERIFY(!refused);
            QVERIFY(!out.isNull() && out.width() <= CodeDots(paperDots));
        } catch (const XpError &e) {
            QVERIFY2(refused, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(u"The paper is too narrow for a QR code"_s),
                     qPrintable(e.message()));
        }
        QVERIFY(!PrintedPicture(picture, PictureRole::Logo, paperDots).isNull());
    }

    void qrCodeReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");              // 0: not checked
        QTest::addRow("ASCII") << u"Hello"_s << 29; // version 1
        QTest::addRow("https address") << u"https://pay.example.cn/q/8f3a2c?amount=63.00"_s << 0;
        QTest::addRow("Chinese") << u"扫码付款"_s << 33; // the UTF-8 mark takes room
        QTest::addRow("Chinese and ASCII") << u"店铺：人民路1号 Tel 0871-1234567"_s << 0;
        QTest::addRow("ASCII at the limit") << letters(MaxQrCodeBytes) << 185; // version 40
        QTest::addRow("Chinese near the limit") << QString(775, u'码') << 185;
    }
    void qrCodeReadsBack()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        const QImage code = QrCodeImage(text);
        QCOMPARE(code.format(), QImage::Format_Mono);
        QVERIFY(code.width() == code.height());
        if (side)
            QCOMPARE(code.width(), side);
        // 4 modules of white all round; the finder's corner is black.
        for (int i = 0; i < code.width(); ++i) {
            for (int q = 0; q < 4; ++q) {
                QVERIFY(!ink(code, i, q) && !ink(code, q, i));
                QVERIFY(!ink(code, i, code.height() - 1 - q)
                        && !ink(code, code.width() - 1 - q, i));
            }
        }
        QVERIFY(ink(code, 4, 4));
        QCOMPARE(QColor(code.color(1)), QColor(Qt::black));
        QString error;
        QCOMPARE(ZbarRead::Read(code, m_dir.path(), 4, &error), text);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void qrCodeRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addRow("empty") << QString() << u"The text for the QR code is empty."_s;
        QTest::addRow("one byte over") << letters(MaxQrCodeBytes + 1)
                                       << u"The text for the QR code is too long (2332 bytes)."_s;
        // UTF-8 takes 3 bytes a character, and its mark takes room as well.
        QTest::addRow("Chinese at the byte limit")
            << QString(777, u'码') << u"The text for the QR code is too long (2331 bytes)."_s;
    }
    void qrCodeRefusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QVERIFY_THROWS_EXCEPTION(XpError, QrCodeImage(text));
        try {
            QrCodeImage(text);
        } catch (const XpError &e) {
            QCOMPARE(e.message(), message);
        }
    }
};

QTEST_GUILESS_MAIN(TestReceiptPicture)
#include "tst_receiptpicture.moc"
