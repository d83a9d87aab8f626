#include "common/SampleReceipt.h"
#include "common/EscPosStream.h"
#include "common/ZbarRead.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "receipt/EscPos.h"
#include "receipt/QrCode.h"
#include "receipt/RasterImage.h"
#include "receipt/Receipt.h"

#include <QTemporaryDir>

#include <QTest>

using namespace Qt::StringLiterals;
using namespace EscPosStream;

// The bytes sent to an ESC/POS receipt printer, read back command by command: the receipt's
// lines in GBK, wrapped at the paper's columns, between the set-up commands and the cut.

namespace {

const QStringList Plain{u"ESC @"_s, u"FS &"_s, u"<text>"_s, u"GS V 66 0"_s};

ReceiptInput coffeeReceipt(const QString &leadingSpaces = u"2"_s)
{
    return CoffeeReceipt(leadingSpaces, u"2"_s); // the cell as typed, not reformatted
}

// The goods line of the coffee receipt as ComposeReceipt writes it, without its LF.
QString coffeeLine(int leadingSpaces)
{
    const QStringList lines
        = PaperLines(ComposeReceipt(coffeeReceipt(QString::number(leadingSpaces))));
    for (const QString &line : lines) {
        if (line.contains(u"咖啡 "_s))
            return line;
    }
    return QString();
}

// Checks that hold for every stream the encoder writes.
void verifyWellFormed(const QByteArray &bytes, const Stream &s)
{
    QVERIFY2(s.badText.isEmpty(), qPrintable(s.badText.join(u"; "_s)));
    QCOMPARE(s.strayCommandBytes, 0);
    QCOMPARE(s.unterminated, QByteArray());
    QVERIFY(!bytes.contains("%PDF"));
    // Any byte may stand in a raster picture's dots; text is checked by the reader.
    if (s.pictures.isEmpty()) {
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(!bytes.contains('\f'));
    }
}

// A picture drawn in characters, '#' black: as a receipt's logo is before it is stored.
QImage drawn(const QStringList &rows)
{
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x] == u'#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

const QString LogoHash = QString(64, u'1');
const QString CodeHash = QString(64, u'2');

} // namespace

class TestEscPos : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void wholeReceipt_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QStringList>("shape");

        const QString drawer = u"ESC p 0 25 250"_s;
        QTest::addRow("cut") << true << false << false << false << Plain;
        QTest::addRow("no cut") << false << false << false << false
                                << QStringList{u"ESC @"_s, u"FS &"_s, u"<text>"_s};
        QTest::addRow("drawer after the cut")
            << true << true << false << false << (Plain + QStringList{drawer});
        QTest::addRow("drawer without cut")
            << false << true << false << false
            << QStringList{u"ESC @"_s, u"FS &"_s, u"<text>"_s, drawer};
        QTest::addRow("bold") << true << false << true << false
                              << QStringList{u"ESC @"_s, u"FS &"_s, u"ESC E 1"_s, u"<text>"_s,
                                             u"GS V 66 0"_s};
        // ESC - underlines single-byte characters only; FS - the Chinese ones.
        QTest::addRow("underline") << true << false << false << true
                                   << QStringList{u"ESC @"_s,  u"FS &"_s,   u"ESC - 1"_s,
                                                  u"FS - 1"_s, u"<text>"_s, u"GS V 66 0"_s};
        QTest::addRow("everything")
            << true << true << true << true
            << QStringList{u"ESC @"_s,  u"FS &"_s,   u"ESC E 1"_s,   u"ESC - 1"_s,
                           u"FS - 1"_s, u"<text>"_s, u"GS V 66 0"_s, drawer};
    }
    void wholeReceipt()
    {
        QFETCH(bool, cut);
        QFETCH(bool, drawer);
        QFETCH(bool, bold);
        QFETCH(bool, underline);
        QFETCH(QStringList, shape);

        const QString receipt = ComposeReceipt(coffeeReceipt());
        EscPosOptions options;
        options.cut = cut;
        options.drawer = drawer;
        options.bold = bold;
        options.underline = underline;
        const QByteArray bytes = EncodeEscPos(receipt, options);
        const Stream s = Parse(bytes);

        verifyWellFormed(bytes, s);
        QCOMPARE(s.shape, shape);
        QVERIFY(bytes.startsWith("\x1b\x40"));
        QCOMPARE(s.lines, PaperLines(receipt));
    }

    // The lines themselves, so that a fault in ComposeReceipt's use cannot hide behind the
    // comparison with it; the goods line is sent as the very bytes its columns were counted in.
    void linesOnPaper()
    {
        const QString receipt = ComposeReceipt(coffeeReceipt());
        const QByteArray bytes = EncodeEscPos(receipt);
        const Stream s = Parse(bytes);
        verifyWellFormed(bytes, s);

        const QString goods = u"  咖啡                  12.00      2  24.00"_s;
        QVERIFY(s.lines.contains(goods));
        QVERIFY(bytes.contains(CodePage::ToAnsi(goods) + '\n'));
        QCOMPARE(CodePage::AnsiLength(goods), 43);
        QVERIFY(s.lines.contains(u"  合计大写:贰拾肆元整"_s));
        QVERIFY(s.lines.contains(u"  开票日期:2013/07/24  开票员:张三"_s));
        // One blank unit before the merchant and two after the web site: a space line and an
        // empty line each.
        QCOMPARE(s.lines.mid(0, 3), (QStringList{u" "_s, QString(), u"星光咖啡馆"_s}));
        QCOMPARE(s.lines.mid(s.lines.size() - 5),
                 (QStringList{u"  "_s + WebsiteAddress.toString(), u" "_s, QString(), u" "_s,
                              QString()}));
    }

    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("lines");

        const QString spaces5(5, u' ');
        const QString first = u"咖啡"_s + QString(16, u' ') + u"  12.00"_s + spaces5; // 32 bytes
        const QString rest = u" 2  24.00"_s;
        QTest::addRow("41-byte goods line at 32 columns")
            << coffeeLine(0) << 32 << QStringList{first, rest};
        QTest::addRow("咖 across the limit goes to the next line whole")
            << coffeeLine(31) << 32 << QStringList{QString(31, u' '), first, rest};
        QTest::addRow("goods line fits 48 columns")
            << coffeeLine(0) << 48 << QStringList{coffeeLine(0)};
        QTest::addRow("double-byte character ends exactly at the limit")
            << QString(30, u'a') + u"咖啡\n"_s << 32
            << QStringList{QString(30, u'a') + u"咖"_s, u"啡"_s};
        QTest::addRow("33 bytes of ASCII")
            << QString(33, u'x') + u'\n' << 32 << QStringList{QString(32, u'x'), u"x"_s};
        QTest::addRow("48 bytes fill a line of 48")
            << QString(48, u'x') + u'\n' << 48 << QStringList{QString(48, u'x')};
        QTest::addRow("wrapped line keeps its LF")
            << u"abcdef\n\ng"_s << 4 << QStringList{u"abcd"_s, u"ef"_s, QString(), u"g"_s};
        QTest::addRow("piece after CR wraps from where it starts")
            << u"abc\rdef\n"_s << 4 << QStringList{u"abcd"_s, u"ef"_s};
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QStringList, lines);
        QVERIFY(!text.isEmpty());

        EscPosOptions options;
        options.columns = columns;
        const QByteArray bytes = EncodeEscPos(text, options);
        const Stream s = Parse(bytes);
        verifyWellFormed(bytes, s);
        QCOMPARE(s.shape, Plain);
        QCOMPARE(s.lines, lines);
        for (const QString &line : s.lines)
            QVERIFY(CodePage::AnsiLength(line) <= columns);
    }

    // A whole receipt on 58 mm paper: every line within 32 bytes, and a receipt line that is
    // longer is split into pieces that fill their line as far as a whole character allows.
    void wholeReceiptAt32Columns()
    {
        EscPosOptions options;
        options.columns = 32;
        const QString receipt = ComposeReceipt(coffeeReceipt());
        const QByteArray bytes = EncodeEscPos(receipt, options);
        const Stream s = Parse(bytes);
        verifyWellFormed(bytes, s);

        qsizetype next = 0;
        int wrapped = 0;
        for (const QString &line : PaperLines(receipt)) {
            QString rebuilt = s.lines.value(next++);
            while (CodePage::AnsiLength(rebuilt) < CodePage::AnsiLength(line)
                   && next < s.lines.size()) {
                QVERIFY2(CodePage::AnsiLength(s.lines[next - 1]) >= 31,
                         qPrintable(s.lines[next - 1]));
                rebuilt += s.lines.value(next++);
                ++wrapped;
            }
            QCOMPARE(rebuilt, line);
        }
        QCOMPARE(next, s.lines.size());
        QCOMPARE(wrapped, 6); // the three rules, the heading, the goods line, the date line
        for (const QString &line : s.lines)
            QVERIFY(CodePage::AnsiLength(line) <= 32);
    }

    void textAndControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        QTest::addRow("CR sends nothing") << u"ab\rcd\r\n"_s << QStringList{u"abcd"_s};
        QTest::addRow("FF after a line sends nothing")
            << u"ab\n\fcd\n"_s << QStringList{u"ab"_s, u"cd"_s};
        QTest::addRow("FF within a line starts the next line")
            << u"ab\fcd\n"_s << QStringList{u"ab"_s, u"cd"_s};
        QTest::addRow("FF alone") << u"\f\f"_s << QStringList{};
        QTest::addRow("blank unit")
            << u"a\n \r\n\nb\n"_s << QStringList{u"a"_s, u" "_s, QString(), u"b"_s};
        QTest::addRow("empty lines") << u"\n\n"_s << QStringList{QString(), QString()};
        QTest::addRow("last line without LF gets one")
            << u"ab\ncd"_s << QStringList{u"ab"_s, u"cd"_s};
        QTest::addRow("ESC in the text is no command")
            << u"a\u001b@b\u001d\n"_s << QStringList{u"a?@b?"_s};
        QTest::addRow("tab and other controls")
            << u"a\tb\u0000c\u007f\u001c&\n"_s << QStringList{u"a?b?c??&"_s};
        QTest::addRow("nothing at all") << QString() << QStringList{};
    }
    void textAndControls()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const QByteArray bytes = EncodeEscPos(text);
        const Stream s = Parse(bytes);
        verifyWellFormed(bytes, s);
        QCOMPARE(s.lines, lines);
        QCOMPARE(s.shape,
                 lines.isEmpty() ? (QStringList{u"ESC @"_s, u"FS &"_s, u"GS V 66 0"_s}) : Plain);
    }

    // Each code page prints what it holds as text; a line with a character it lacks prints as
    // a picture of the line, never as "?".
    void encodings_data()
    {
        QTest::addColumn<CodePage::Encoding>("encoding");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes"); // empty: the line is drawn
        using E = CodePage::Encoding;
        QTest::addRow("gbk: Chinese") << E::Gbk << u"咖啡"_s << QByteArray::fromHex("bfa7b7c8");
        QTest::addRow("gbk: yen sign as the full-width one")
            << E::Gbk << u"¥5"_s << QByteArray::fromHex("a3a435");
        QTest::addRow("gbk: Extension A drawn") << E::Gbk << u"a㐀"_s << QByteArray();
        QTest::addRow("gbk: Extension B drawn") << E::Gbk << u"𠮷"_s << QByteArray();
        QTest::addRow("gbk: emoji drawn") << E::Gbk << u"好😀"_s << QByteArray();
        QTest::addRow("gbk: hangul drawn") << E::Gbk << u"한"_s << QByteArray();
        QTest::addRow("gb18030: Chinese as in gbk")
            << E::Gb18030 << u"咖啡"_s << QByteArray::fromHex("bfa7b7c8");
        QTest::addRow("gb18030: Extension A in four bytes")
            << E::Gb18030 << u"a㐀"_s << QByteArray::fromHex("618139ee39");
        QTest::addRow("gb18030: Extension B drawn") << E::Gb18030 << u"𠮷"_s << QByteArray();
        QTest::addRow("gb18030: emoji drawn") << E::Gb18030 << u"😀"_s << QByteArray();
        QTest::addRow("big5: traditional")
            << E::Big5 << u"中文"_s << QByteArray::fromHex("a4a4a4e5");
        QTest::addRow("big5: yen sign") << E::Big5 << u"¥"_s << QByteArray::fromHex("a244");
        QTest::addRow("big5: simplified drawn") << E::Big5 << u"我们"_s << QByteArray();
    }
    void encodings()
    {
        QFETCH(CodePage::Encoding, encoding);
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);
        EscPosOptions options;
        options.encoding = encoding;
        const QByteArray out = EncodeEscPos(u"a\n"_s + line + u"\nb\n"_s, options);
        if (!bytes.isEmpty()) {
            QCOMPARE(out.toHex(' '), (QByteArray("\x1b\x40\x1c\x26", 4) + "a\n" + bytes + "\nb\n"
                                      + QByteArray("\x1d\x56\x42\x00", 4))
                                         .toHex(' '));
            return;
        }
        const Stream s = Parse(out);
        verifyWellFormed(out, s);
        QCOMPARE(s.shape, (QStringList{u"ESC @"_s, u"FS &"_s, u"<text>"_s, u"GS v 0"_s, u"<text>"_s,
                                       u"GS V 66 0"_s}));
        QCOMPARE(s.lines, (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(s.pictures.size(), 1);
        QCOMPARE(s.pictures[0].size(), QSize(PaperDots80mm, 30));
    }

    // A drawn line keeps the columns: each character is drawn in the dots of the columns the
    // text would take, so what follows it stays in its place.
    void drawnLineKeepsTheColumns()
    {
        EscPosOptions options;
        options.columns = 32; // 12 dots a column on 384 dots
        const QString line = u"12한45"_s;
        const QImage drawn = DrawTextLine(line, options.columns, PaperDots58mm, options);
        QCOMPARE(drawn.size(), QSize(PaperDots58mm, 30));
        const auto inked = [&](int fromDot, int toDot) {
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = fromDot; x < toDot; ++x) {
                    if (qGray(drawn.pixel(x, y)) < 128)
                        return true;
                }
            }
            return false;
        };
        // 1, 2: one column each; 한: columns 3 and 4; 4, 5; then nothing.
        for (int column : {0, 1, 4, 5})
            QVERIFY2(inked(column * 12, column * 12 + 12), qPrintable(QString::number(column)));
        QVERIFY(inked(24, 48));
        QVERIFY(!inked(72, PaperDots58mm));
    }

    // The line drawn is the one the channel wrapped: a long line with a character the code
    // page lacks is as many pictures as the text would be lines, none wider than the paper.
    void drawnLinesWrapAsText()
    {
        EscPosOptions options;
        options.columns = 32;
        const QString text = u"😀"_s + QString(40, u'x') + u"\n"_s;
        const QList<RollLine> roll = EscPosRoll(text, options.columns);
        QCOMPARE(roll.size(), 2);
        QCOMPARE(roll[0].drawn, u"😀"_s + QString(30, u'x'));
        QCOMPARE(roll[1].text, QByteArray(10, 'x'));
        QVERIFY(roll[1].drawn.isEmpty());
    }

    // A logo between two lines: its exact GS v 0 bytes, centred by white bytes on the paper's
    // dots, and the lines around it as they were.
    void logoRaster_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("dots");         // the option; 0: from the columns
        QTest::addColumn<int>("bytesBefore");  // white bytes left of the picture's first byte
        QTest::addColumn<QByteArray>("inked"); // the two bytes that carry the 8 x 2 picture
        // 384 dots: 188 dots of padding, the picture on dots 188..195, rows of 25 bytes.
        QTest::addRow("58 mm") << 32 << 0 << 23 << QByteArray::fromHex("0aa00ff0");
        // 576 dots: 284 dots of padding, dots 284..291, rows of 37 bytes.
        QTest::addRow("80 mm") << 48 << 0 << 35 << QByteArray::fromHex("0aa00ff0");
        // 512 dots: 252 dots, dots 252..259, rows of 33 bytes.
        QTest::addRow("512 dots asked") << 48 << 512 << 31 << QByteArray::fromHex("0aa00ff0");
    }
    void logoRaster()
    {
        QFETCH(int, columns);
        QFETCH(int, dots);
        QFETCH(int, bytesBefore);
        QFETCH(QByteArray, inked);
        const QImage logo = drawn({u"#.#.#.#."_s, u"########"_s});
        EscPosOptions options;
        options.columns = columns;
        options.dots = dots;
        const QString text = u"店\n"_s + PictureLine({PictureRole::Logo, LogoHash}) + u"b\n"_s;
        const QByteArray bytes = EncodeEscPos(text, options, {{LogoHash, logo}});

        const int rowBytes = bytesBefore + 2;
        QByteArray expected("\x1b\x40\x1c\x26", 4);
        expected += CodePage::ToAnsi(u"店"_s) + '\n';
        expected += QByteArray("\x1d\x76\x30\x00", 4) + char(rowBytes) + '\0' + '\x02' + '\0';
        expected += QByteArray(bytesBefore, '\0') + inked.left(2);
        expected += QByteArray(bytesBefore, '\0') + inked.mid(2);
        expected += "b\n";
        expected += QByteArray("\x1d\x56\x42\x00", 4);
        QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
    }

    // Without picture lines the bytes are what they always were, whatever pictures are given;
    // a marker that makes no picture line prints as "?" like any character GBK lacks.
    void noPictureLinesSameBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("lines");
        QTest::addRow("plain") << u"咖啡\n"_s << CodePage::ToAnsi(u"咖啡\n"_s);
        QTest::addRow("marker inside a line") << u"a\uFFFCb\n"_s << QByteArray("a?b\n");
        QTest::addRow("picture line after text on its line")
            << u"x\r"_s + PictureLine({PictureRole::Logo, LogoHash})
            << QByteArray("x?logo:") + QByteArray(41, '1') + '\n' + QByteArray(23, '1') + '\n';
    }
    void noPictureLinesSameBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, lines);
        const QByteArray expected
            = QByteArray("\x1b\x40\x1c\x26", 4) + lines + QByteArray("\x1d\x56\x42\x00", 4);
        QCOMPARE(EncodeEscPos(text), expected);
        QCOMPARE(EncodeEscPos(text, {}, {{LogoHash, drawn({u"#"_s})}}), expected);
    }

    // A receipt with a payment code: the code printed as raster reads back with a scanner,
    // centred on the roll, and the text lines around it come out whole.
    void qrCodeReadsBackFromTheBytes_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("payload");
        QTest::addRow("80 mm, address") << 48 << u"https://pay.example.cn/q/8f3a2c?amount=63.00"_s;
        QTest::addRow("58 mm, Chinese") << 32 << u"扫码付款 63.00 元"_s;
    }
    void qrCodeReadsBackFromTheBytes()
    {
        QFETCH(int, columns);
        QFETCH(QString, payload);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        EscPosOptions options;
        options.columns = columns;
        options.bold = true;
        const QString text = ComposeRollReceipt(coffeeReceipt(), columns)
                             + PictureLine({PictureRole::Code, CodeHash}) + u"谢谢\n"_s;
        const QByteArray bytes = EncodeEscPos(text, options, {{CodeHash, QrCodeImage(payload)}});
        const Stream s = Parse(bytes);
        verifyWellFormed(bytes, s);
        QCOMPARE(s.badRaster, 0);
        QCOMPARE(s.pictures.size(), 1);
        QCOMPARE(s.lines.last(), u"谢谢"_s);
        QStringList receiptLines;
        for (const QByteArray &line :
             EscPosPaperLines(ComposeRollReceipt(coffeeReceipt(), columns), columns))
            receiptLines << CodePage::FromAnsi(line);
        QCOMPARE(s.lines.mid(0, s.lines.size() - 1), receiptLines);
        const QImage printed = s.pictures.first();
        const int dots = PaperDotsForColumns(columns);
        QVERIFY(printed.width() <= dots);
        // Centred: as much white to the left of the first ink as to the right of the last.
        int left = printed.width(), right = 0;
        for (int x = 0; x < printed.width(); ++x) {
            for (int y = 0; y < printed.height(); ++y) {
                if (printed.pixelIndex(x, y) == 1) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(std::abs(left - (dots - 1 - right)) <= 1,
                 qPrintable(u"%1 %2"_s.arg(left).arg(right)));
        QString error;
        QCOMPARE(ZbarRead::Read(printed, dir.path(), 1, &error), payload);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A picture the text names but nobody gave stops the receipt before a byte is made.
    void missingPictureThrows()
    {
        const QString text = u"店\n"_s + PictureLine({PictureRole::Logo, LogoHash}) + u"b\n"_s;
        for (const ReceiptPictures &pictures :
             {ReceiptPictures{}, ReceiptPictures{{CodeHash, drawn({u"#"_s})}}}) {
            try {
                EncodeEscPos(text, {}, pictures);
                QFAIL("encoded without its picture");
            } catch (const XpError &e) {
                QCOMPARE(e.message(), u"A picture of the receipt is missing."_s);
            }
        }
    }
};

QTEST_MAIN(TestEscPos)
#include "tst_escpos.moc"
