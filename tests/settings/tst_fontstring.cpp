/*
 * Pins down the text form of a FontRecord, both written and read, and the rounding division that
 * converts between pixel heights and point sizes. A string is a run of fixed-width hexadecimal
 * fields followed by the font name: colour, height, point size, pixels per inch, pitch, charset,
 * style and name length. Reading changes an existing record field by field, so the reading rows
 * give the record before and after as well as the error text. After a failure the record keeps the
 * fields that were read before the bad one.
 */
#include "base/Error.h"
#include "settings/FontString.h"

#include <QTest>

#include <climits>

Q_DECLARE_METATYPE(FontRecord)

// Readable failure output for QCOMPARE on fonts.
char *toString(const FontRecord &f)
{
    // The name goes in last: an arg() call after it would take a "%1" inside the name for a place
    // marker.
    const QString text = QStringLiteral("colour %1 height %2 ppi %3 pitch %4 charset %5 "
                                        "style %6%7%8%9 name \"%10\"")
                             .arg(f.colour, 8, 16, QChar(u'0'))
                             .arg(f.height)
                             .arg(f.pixelsPerInch)
                             .arg(f.pitch)
                             .arg(f.charset)
                             .arg(f.bold ? "B" : "-", f.italic ? "I" : "-", f.underline ? "U" : "-",
                                  f.strikeOut ? "S" : "-")
                             .arg(f.name);
    // QTest frees this text with delete[], so it has to be a copy made by qstrdup and not a
    // pointer into the temporary byte array.
    return qstrdup(text.toUtf8().constData());
}

namespace {

// The layout font of the window: 宋体, height -16 at 96 pixels per inch.
FontRecord layoutFont()
{
    return FontRecord{};
}

// A font that differs from the layout font in every field, to see which fields a string sets.
FontRecord otherFont()
{
    // The resolution stays at the default 96, which the rows that convert a size at the old
    // resolution count on.
    FontRecord f;
    f.colour = 0x00123456;
    f.height = -27;
    f.pitch = 1;
    f.charset = 0;
    f.bold = true;
    f.italic = true;
    f.name = QStringLiteral("Arial");
    return f;
}

// Works on its own copy, so a row can vary a base font in place.
FontRecord with(FontRecord f, auto change)
{
    change(f);
    return f;
}

// Cut into fields: FF000008 colour, FFFFFFF0 height (-16 in two's complement), 000C size 12, 0060
// resolution 96, 0 pitch, 01 charset, 0 style, 0002 name length, then the two characters of the
// name.
const QString WorkedExample = QStringLiteral(u"FF000008FFFFFFF0000C006000100002宋体");

} // namespace

class TestFontString : public QObject
{
    Q_OBJECT

private slots:
    void mulDiv_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("result");
        QTest::addRow("16 px at 96 dpi is 12 pt") << 16 << 72 << 96 << 12;
        QTest::addRow("16 px at 120 dpi rounds 9.6 up") << 16 << 72 << 120 << 10;
        QTest::addRow("10 pt at 120 dpi rounds 16.67 up") << 10 << 120 << 72 << 17;
        // 3 * 1 / 2 is 1.5 and gives 2; the next row mirrors it to -2, so halves do not simply
        // round up.
        QTest::addRow("half rounds away from zero") << 3 << 1 << 2 << 2;
        QTest::addRow("negative half rounds away from zero") << -3 << 1 << 2 << -2;
        QTest::addRow("negative divisor") << 5 << 1 << -2 << -3;
        QTest::addRow("below half rounds down") << 4 << 1 << 3 << 1;
        // A division that has no answer gives -1 instead of stopping the program. As -1 is also an
        // ordinary quotient, the result alone does not tell a caller which it was.
        QTest::addRow("zero divisor") << 7 << 72 << 0 << -1;
        // The product needs more than 32 bits although the quotient fits: 2147483647 * 72 / 96 =
        // 1610612735.25. The next row has a quotient that does not fit, and that gives -1.
        QTest::addRow("product beyond 32 bits") << INT_MAX << 72 << 96 << 1610612735;
        QTest::addRow("result beyond 32 bits") << INT_MAX << 2 << 1 << -1;
    }
    void mulDiv()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, result);
        QCOMPARE(MulDiv(a, b, c), result);
    }

    void fontToString_data()
    {
        // With every field at its usual width the part before the name is 32 characters. A height
        // of +20 gives the size -15, written FFFFFFF1, and moves the later fields four places on.
        QTest::addColumn<FontRecord>("font");
        QTest::addColumn<QString>("text");
        QTest::addRow("worked example") << layoutFont() << WorkedExample;
        // 16 * 72 / 120 = 9.6 is written as 000A and 120 as 0078, while the height field still
        // holds the exact -16.
        QTest::addRow("16 px at 120 dpi is size 10")
            << with(layoutFont(), [](FontRecord &f) { f.pixelsPerInch = 120; })
            << QStringLiteral(u"FF000008FFFFFFF0000A007800100002宋体");
        // -20 is FFFFFFEC and 20 * 72 / 96 = 15 is 000F. Charset 134 is 86, bold (1) and underline
        // (4) add up to style 5, and the eleven characters of the name give 000B.
        QTest::addRow("RGB, fixed pitch, GB2312, bold underline") << with(
            layoutFont(), [](FontRecord &f) {
                f.colour = 0x000000FF;
                f.height = -20;
                f.pitch = 2;
                f.charset = 134;
                f.bold = f.underline = true;
                f.name = QStringLiteral("Courier New");
            }) << QStringLiteral("000000FFFFFFFFEC000F00602865000BCourier New");
        QTest::addRow("all four style flags") << with(layoutFont(), [](FontRecord &f) {
            f.bold = f.italic = f.underline = f.strikeOut = true;
        }) << QStringLiteral(u"FF000008FFFFFFF0000C0060001F0002宋体");
        // This text cannot be read back: StringToFont refuses 32 characters with a format error,
        // as a row further down shows.
        QTest::addRow("empty name gives 32 characters")
            << with(layoutFont(), [](FontRecord &f) { f.name.clear(); })
            << QStringLiteral("FF000008FFFFFFF0000C006000100000");
        // Widths are minimums: a cell height gives a negative size, written in eight digits.
        QTest::addRow("positive height widens the size field")
            << with(layoutFont(), [](FontRecord &f) { f.height = 20; })
            << QStringLiteral(u"FF00000800000014FFFFFFF1006000100002宋体");
        // 1000 px at 1 dpi is 72000 points: the field keeps four digits so the string reads back.
        QTest::addRow("size above FFFF is written as FFFF") << with(
            layoutFont(), [](FontRecord &f) {
                f.height = -1000;
                f.pixelsPerInch = 1;
            }) << QStringLiteral(u"FF000008FFFFFC18FFFF000100100002宋体");
    }
    void fontToString()
    {
        QFETCH(FontRecord, font);
        QFETCH(QString, text);
        QCOMPARE(FontToString(font), text);
    }

    void stringToFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FontRecord>("before");
        QTest::addColumn<FontRecord>("after");
        QTest::addColumn<QString>("error");

        // The record before differs from the expected one in colour, height, pitch, charset, style
        // and name, so a field that was not read would show.
        QTest::addRow("worked example") << WorkedExample << otherFont() << layoutFont() << "";
        QTest::addRow("lower-case digits")
            << QStringLiteral(u"ff000008fffffff0000c006000100002宋体") << otherFont()
            << layoutFont() << "";
        QTest::addRow("style F is all four flags")
            << QStringLiteral(u"FF000008FFFFFFF0000C0060001F0002宋体") << otherFont()
            << with(layoutFont(),
                    [](FontRecord &f) { f.bold = f.italic = f.underline = f.strikeOut = true; })
            << "";
        // The record before is bold and italic. Italic is gone afterwards, so the digit replaces
        // the flags and does not add to them.
        QTest::addRow("style 5 is bold and underline")
            << QStringLiteral(u"FF000008FFFFFFF0000C006000150002宋体") << otherFont()
            << with(layoutFont(), [](FontRecord &f) { f.bold = f.underline = true; }) << "";
        // Size 000F is 15 pt, and 15 * 96 / 72 gives the 20 px of the expected height.
        QTest::addRow("RGB, fixed pitch, GB2312")
            << QStringLiteral("00FF8040FFFFFFEC000F00602860000BCourier New") << otherFont()
            << with(layoutFont(),
                    [](FontRecord &f) {
                        f.colour = 0x00FF8040;
                        f.height = -20;
                        f.pitch = 2;
                        f.charset = 134;
                        f.name = QStringLiteral("Courier New");
                    })
            << "";
        // The height field says 1, but 12 pt at 96 per inch is 16 px, and that wins.
        QTest::addRow("size decides the height, not the height field")
            << QStringLiteral(u"FF00000800000001000C006000100002宋体") << otherFont()
            << layoutFont() << "";
        QTest::addRow("size converts at the old resolution, then the new one is stored")
            << QStringLiteral(u"FF000008FFFFFFF0000A007800100002宋体") << otherFont()
            << with(layoutFont(),
                    [](FontRecord &f) {
                        f.height = -13; // 10 pt at 96 dpi: 13.33
                        f.pixelsPerInch = 120;
                    })
            << "";
        // The record already has 120 pixels per inch, so 10 pt becomes 10 * 120 / 72 = 16.67,
        // rounded to 17. The 16 px that the string itself carries is lost.
        QTest::addRow("16 px at 120 dpi comes back as 17 px") << QStringLiteral(
            u"FF000008FFFFFFF0000A007800100002宋体") << with(layoutFont(), [](FontRecord &f) {
            f.pixelsPerInch = 120;
        }) << with(layoutFont(), [](FontRecord &f) {
            f.height = -17;
            f.pixelsPerInch = 120;
        }) << "";
        // The text after the fields is ignored here, but it is needed to get past the length
        // check.
        QTest::addRow("name length 0000 keeps the name")
            << QStringLiteral("FF000008FFFFFFF0000C006000100000Times") << otherFont()
            << with(layoutFont(), [](FontRecord &f) { f.name = QStringLiteral("Arial"); }) << "";
        QTest::addRow("name length beyond the text takes the rest")
            << QStringLiteral(u"FF000008FFFFFFF0000C006000100009宋体") << otherFont()
            << layoutFont() << "";
        QTest::addRow("name length short of the text cuts the name")
            << QStringLiteral(u"FF000008FFFFFFF0000C006000100001宋体xyz") << otherFont()
            << with(layoutFont(), [](FontRecord &f) { f.name = QStringLiteral(u"宋"); }) << "";

        // This error comes before any field is stored, so the record before and after is the same
        // in its rows.
        const QString formatError = QStringLiteral("Error Font Format String");
        QTest::addRow("empty text") << QString() << otherFont() << otherFont() << formatError;
        QTest::addRow("32 characters: fields without a name")
            << QStringLiteral("FF000008FFFFFFF0000C006000100000") << otherFont() << otherFont()
            << formatError;
        // The colour is unreadable too, yet the format error is the one reported.
        QTest::addRow("length is checked before any field")
            << QStringLiteral("ZZZZZZZZFFFFFFF0000C006000100001") << otherFont() << otherFont()
            << formatError;

        QTest::addRow("blank in the height field: colour applied, rest unchanged")
            << QStringLiteral(u"FF000008FFFF FF0000C006000100002宋体") << otherFont()
            << with(otherFont(), [](FontRecord &f) { f.colour = 0xFF000008; })
            << "''$FFFF FF0'' is not a valid integer value";
        QTest::addRow("leading blank in the colour field")
            << QStringLiteral(u" F000008FFFFFFF0000C006000100002宋体") << otherFont() << otherFont()
            << "''$ F000008'' is not a valid integer value";
        // The height field was stored before the size failed, so the record keeps -16 from it. In
        // a string that reads well the size then replaces that value.
        QTest::addRow("sign in the size field")
            << QStringLiteral(u"FF000008FFFFFFF0-00C006000100002宋体") << otherFont()
            << with(otherFont(),
                    [](FontRecord &f) {
                        f.colour = 0xFF000008;
                        f.height = -16;
                    })
            << "''$-00C'' is not a valid integer value";
        // Colour, height, pitch and charset are already in when the style fails, while bold,
        // italic and the name stay as they were.
        QTest::addRow("letter G in the style field")
            << QStringLiteral(u"00000000FFFFFFF0000C0060286G0002宋体") << otherFont()
            << with(otherFont(),
                    [](FontRecord &f) {
                        f.colour = 0;
                        f.height = -16;
                        f.pitch = 2;
                        f.charset = 134;
                    })
            << "''$G'' is not a valid integer value";
        // The name length is the last field, so everything but the name has been applied.
        QTest::addRow("bad name length leaves the name")
            << QStringLiteral(u"FF000008FFFFFFF0000C0060001000x2宋体") << otherFont()
            << with(layoutFont(), [](FontRecord &f) { f.name = QStringLiteral("Arial"); })
            << "''$00x2'' is not a valid integer value";
    }
    void stringToFont()
    {
        QFETCH(QString, text);
        QFETCH(FontRecord, before);
        QFETCH(FontRecord, after);
        QFETCH(QString, error);

        // `thrown` stays empty when nothing is thrown and then matches the rows whose error is
        // empty.
        FontRecord font = before;
        QString thrown;
        try {
            StringToFont(text, font);
        } catch (const XpError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, error);
        // Checked after a failure as well, which is what pins down how far a bad string gets.
        QCOMPARE(font, after);
    }

    // A string applied to a font of the same resolution gives that font back.
    void roundTrip_data()
    {
        QTest::addColumn<FontRecord>("font");
        QTest::addRow("layout font") << layoutFont();
        QTest::addRow("every field set") << with(layoutFont(), [](FontRecord &f) {
            f.colour = 0x00ABCDEF;
            // 32 px is exactly 24 pt at 96 per inch, so no rounding gets in the way of the round
            // trip. A height such as -15 (11.25 pt) has to pass through a rounded size.
            f.height = -32;
            f.pitch = 1;
            // 255 is FF, the largest value that two digits hold.
            f.charset = 255;
            f.italic = f.strikeOut = true;
            f.name = QStringLiteral(u"微软雅黑 Light");
        });
    }
    void roundTrip()
    {
        QFETCH(FontRecord, font);
        FontRecord back;
        // A different name to start with shows that the name comes from the string.
        back.name = QStringLiteral("other");
        StringToFont(FontToString(font), back);
        QCOMPARE(back, font);
    }
};

// Strings and numbers need no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestFontString)
#include "tst_fontstring.moc"
