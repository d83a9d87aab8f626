/*
 * Converts font records and colours to Qt's types and back, and checks the results against rows
 * worked out by hand. Each _data slot fills a table, and QTest runs the slot of the same name once
 * per row. The expected records are copies of a base record with a few fields changed. System
 * colours are looked up in the application palette, which is set before the first row runs. The
 * tests that write a QFont back into a record compare the records through FontToString.
 */
#include "settings/FontMapping.h"
#include "settings/FontString.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

// Test columns hold their values in a QVariant, which needs the type registered.
Q_DECLARE_METATYPE(FontRecord)

namespace {

// The record is taken by value, so the base stays as it was and one row cannot affect the next.
FontRecord with(FontRecord f, auto change)
{
    change(f);
    return f;
}

} // namespace

class TestFontMapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Distinct palette colours, so that a mix-up between roles shows.
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
        palette.setColor(QPalette::Highlight, QColor(4, 5, 6));
        palette.setColor(QPalette::Base, QColor(7, 8, 9));
        QGuiApplication::setPalette(palette);
    }

    void toQColor_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<QColor>("expected");
        // The top byte FF marks a system colour and the low byte picks the palette role: 08 gives
        // WindowText, 0D Highlight and 05 Base.
        QTest::addRow("window text") << 0xFF000008u << QColor(1, 2, 3);
        QTest::addRow("highlight") << 0xFF00000Du << QColor(4, 5, 6);
        QTest::addRow("window background") << 0xFF000005u << QColor(7, 8, 9);
        QTest::addRow("unknown system colour falls back to window text")
            << 0xFF0000FEu << QColor(1, 2, 3);
        QTest::addRow("red is the low byte") << 0x000000FFu << QColor(255, 0, 0);
        // Read from the low byte up, 40 is red, 80 green and FF blue, the reverse of how the hex
        // number reads.
        QTest::addRow("blue is the third byte") << 0x00FF8040u << QColor(0x40, 0x80, 0xFF);
        QTest::addRow("black") << 0x00000000u << QColor(0, 0, 0);
    }
    void toQColor()
    {
        QFETCH(quint32, colour);
        QFETCH(QColor, expected);
        QCOMPARE(ToQColor(colour), expected);
    }

    void fromQColor()
    {
        QCOMPARE(FromQColor(QColor(0x40, 0x80, 0xFF)), 0x00FF8040u);
        QCOMPARE(FromQColor(QColor(Qt::red)), 0x000000FFu);
        // A colour held as HSV has to become RGB before its bytes are packed. Hue 120 at full
        // strength is pure green.
        QCOMPARE(FromQColor(QColor::fromHsv(120, 255, 255)), 0x0000FF00u);
        QCOMPARE(ToQColor(FromQColor(QColor(10, 20, 30))), QColor(10, 20, 30));
    }

    void toQFont_data()
    {
        QTest::addColumn<FontRecord>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<QList<bool>>("style"); // bold, italic, underline, strike-out, fixed
        // The default height of -16 at 96 pixels per inch is 16 * 72 / 96 = 12 points.
        QTest::addRow("layout font") << FontRecord{} << QStringLiteral(u"宋体") << 12
                                     << QList<bool>{false, false, false, false, false};
        QTest::addRow("16 px at 120 dpi is 10 pt")
            << with(FontRecord{}, [](FontRecord &f) { f.pixelsPerInch = 120; })
            << QStringLiteral(u"宋体") << 10 << QList<bool>(5, false);
        QTest::addRow("every style flag, fixed pitch") << with(FontRecord{}, [](FontRecord &f) {
            f.bold = f.italic = f.underline = f.strikeOut = true;
            f.pitch = 2;
            // 32 pixels at 96 per inch are 32 * 72 / 96 = 24 points.
            f.height = -32;
            f.name = QStringLiteral("Courier New");
        }) << QStringLiteral("Courier New") << 24 << QList<bool>(5, true);
        QTest::addRow("bold and underline")
            << with(FontRecord{}, [](FontRecord &f) { f.bold = f.underline = true; })
            << QStringLiteral(u"宋体") << 12 << QList<bool>{true, false, true, false, false};
    }
    void toQFont()
    {
        QFETCH(FontRecord, font);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QList<bool>, style);
        const QFont q = ToQFont(font);
        QCOMPARE(q.family(), family);
        QCOMPARE(q.pointSize(), points);
        // The outer brackets keep the macro from taking the commas inside the braces as argument
        // separators.
        QCOMPARE((QList<bool>{q.bold(), q.italic(), q.underline(), q.strikeOut(), q.fixedPitch()}),
                 style);
    }

    // Choosing the font that is already set changes nothing, not even the rounded height.
    void unchangedChoiceKeepsTheString_data()
    {
        QTest::addColumn<FontRecord>("font");
        QTest::addRow("layout font") << FontRecord{};
        // This row shows why the height must be kept: 16 px is shown as 10 pt, and 10 * 120 / 72 =
        // 16.67 would come back as 17 px.
        QTest::addRow("16 px at 120 dpi")
            << with(FontRecord{}, [](FontRecord &f) { f.pixelsPerInch = 120; });
        QTest::addRow("GB2312, fixed pitch, styled, RGB") << with(FontRecord{}, [](FontRecord &f) {
            f.charset = 134;
            f.pitch = 2;
            f.colour = 0x00FF8040;
            f.bold = f.strikeOut = true;
            f.height = -15; // 11.25 pt, shown as 11
        });
    }
    void unchangedChoiceKeepsTheString()
    {
        QFETCH(FontRecord, font);
        FontRecord chosen = font;
        ApplyQFont(ToQFont(font), chosen);
        QCOMPARE(FontToString(chosen), FontToString(font));
    }

    void applyQFont_data()
    {
        QTest::addColumn<FontRecord>("before");
        QTest::addColumn<QFont>("chosen");
        QTest::addColumn<FontRecord>("after");

        const FontRecord at120 = with(FontRecord{}, [](FontRecord &f) {
            f.pixelsPerInch = 120;
            f.height = -17; // 10 pt
            f.charset = 134;
            f.pitch = 1;
            f.colour = 0x000000FF;
        });
        QFont bigger(QStringLiteral(u"宋体"));
        bigger.setPointSize(12);
        // 12 pt at the record's 120 pixels per inch is 12 * 120 / 72 = 20. Colour, charset and
        // pitch are not taken from the QFont and stay.
        QTest::addRow("new size: height at the kept resolution")
            << at120 << bigger << with(at120, [](FontRecord &f) { f.height = -20; });

        QFont otherFace(QStringLiteral("Noto Sans"));
        otherFace.setPointSize(10);
        otherFace.setBold(true);
        otherFace.setItalic(true);
        // 17 px at 120 per inch is 10.2 pt, shown as 10, so choosing 10 pt counts as no change of
        // size.
        QTest::addRow("same size, other face and style: height kept")
            << at120 << otherFace << with(at120, [](FontRecord &f) {
                   f.name = QStringLiteral("Noto Sans");
                   f.bold = f.italic = true;
               });

        QFont styled(QStringLiteral(u"宋体"));
        styled.setPointSize(12);
        styled.setUnderline(true);
        styled.setStrikeOut(true);
        styled.setFixedPitch(true);
        QTest::addRow("style flags; pitch stays")
            << FontRecord{} << styled
            << with(FontRecord{}, [](FontRecord &f) { f.underline = f.strikeOut = true; });

        QFont pixels(QStringLiteral("Arial"));
        // A QFont sized in pixels reports a point size of -1, so there is no size to convert; the
        // family is still applied.
        pixels.setPixelSize(40);
        QTest::addRow("sized in pixels: size kept")
            << FontRecord{} << pixels
            << with(FontRecord{}, [](FontRecord &f) { f.name = QStringLiteral("Arial"); });
    }
    void applyQFont()
    {
        QFETCH(FontRecord, before);
        QFETCH(QFont, chosen);
        QFETCH(FontRecord, after);
        FontRecord font = before;
        ApplyQFont(chosen, font);
        // The strings are compared first because a failure then prints both texts.
        QCOMPARE(FontToString(font), FontToString(after));
        QCOMPARE(font, after);
    }
};

// Palettes and fonts need a GUI application object, which this macro creates.
QTEST_MAIN(TestFontMapping)
#include "tst_fontmapping.moc"
