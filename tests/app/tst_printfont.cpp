#include "WindowFixture.h"

#include "platform/PrintFontDialog.h"
#include "settings/FontMapping.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The font command: the chooser opens on the print font, a confirmed choice becomes the print
// font at once, a cancelled one changes nothing, and nothing is saved until the next print.
class TestPrintFont : public QObject
{
    Q_OBJECT

    static void clickFont(WindowFixture &f) { QTest::mouseClick(f.fontButton(), Qt::LeftButton); }

private slots:
    void initTestCase() { SetUpApplication(); }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void chooserOpensOnThePrintFont()
    {
        // 黑体 12 pt bold italic, GB2312, fixed pitch, red.
        WindowFixture f(u"[print]\nfont=000000FFFFFFFFF0000C006028630002黑体\n"_s.toUtf8());
        f.open();
        QVERIFY(f.desktop.errors.isEmpty());
        clickFont(f);
        QVERIFY(f.desktop.fontDialogOpenedWith);
        const QFont opened = *f.desktop.fontDialogOpenedWith;
        QCOMPARE(opened.family(), u"黑体"_s);
        QCOMPARE(opened.pointSize(), 12);
        QVERIFY(opened.bold());
        QVERIFY(opened.italic());
        QCOMPARE(f.desktop.fontDialogColour, QColor(255, 0, 0));
    }

    void cancelChangesNothing()
    {
        WindowFixture f;
        f.open();
        const FontRecord before = f.window->printFont();
        const QFont sampleBefore = f.fontSampleEdit()->font();
        f.desktop.fontChoice.reset();
        clickFont(f);
        QCOMPARE(f.window->printFont(), before);
        QCOMPARE(f.fontSampleEdit()->font(), sampleBefore);
        QVERIFY(!QFile::exists(f.iniPath()));
    }

    void confirmedChoiceBecomesThePrintFont_data()
    {
        QTest::addColumn<QFont>("chosen");
        QTest::addColumn<QColor>("colour"); // invalid: colour left alone
        QTest::addColumn<QString>("stored");
        QFont heiti(u"黑体"_s, 14);
        QTest::addRow("face and size")
            << heiti << QColor() << u"FF000008FFFFFFED000E006000100002黑体"_s;
        QFont effects(u"宋体"_s, 12);
        effects.setBold(true);
        effects.setUnderline(true);
        effects.setStrikeOut(true);
        QTest::addRow("effects, colour picked")
            << effects << QColor(0x12, 0x34, 0x56) << u"00563412FFFFFFF0000C0060001D0002宋体"_s;
        QTest::addRow("same font again")
            << QFont(u"宋体"_s, 12) << QColor() << u"FF000008FFFFFFF0000C006000100002宋体"_s;
    }
    void confirmedChoiceBecomesThePrintFont()
    {
        QFETCH(QFont, chosen);
        QFETCH(QColor, colour);
        QFETCH(QString, stored);
        WindowFixture f;
        f.open();
        PickedFont picked{chosen, std::nullopt};
        if (colour.isValid())
            picked.colour = colour;
        f.desktop.fontChoice = picked;
        clickFont(f);
        QCOMPARE(FontToString(f.window->printFont()), stored);
        const QFont sample = f.fontSampleEdit()->font();
        QCOMPARE(sample.family(), chosen.family());
        QCOMPARE(sample.pointSize(), chosen.pointSize());
        QCOMPARE(sample.bold(), chosen.bold());
        QCOMPARE(sample.underline(), chosen.underline());
        QCOMPARE(sample.strikeOut(), chosen.strikeOut());
        QCOMPARE(f.fontSampleEdit()->palette().color(QPalette::Text),
                 colour.isValid() ? colour : ToQColor(FontRecord::WindowTextColour));
        QVERIFY(!QFile::exists(f.iniPath())); // saved only by the next print
    }

    void choiceKeepsCharsetPitchAndResolution()
    {
        // Character set 134, fixed pitch and 120 ppi survive a round trip that changed nothing.
        WindowFixture f(u"[print]\nfont=FF000008FFFFFFEF000A007828600002宋体\n"_s.toUtf8());
        f.open();
        const QString before = FontToString(f.window->printFont());
        QCOMPARE(before.mid(24, 3), u"286"_s);
        QCOMPARE(before.mid(20, 4), u"0078"_s);
        f.desktop.fontChoice = PickedFont{ToQFont(f.window->printFont()), std::nullopt};
        clickFont(f);
        QCOMPARE(FontToString(f.window->printFont()), before);
    }

    void realChooserReturnsTheFontItOpenedOn()
    {
        QFont start(u"宋体"_s, 12);
        PrintFontDialog dialog(start, Qt::black);
        QVERIFY(dialog.findChild<QFontDialog *>());
        QCOMPARE(dialog.selectedFont().family(), QFont(u"宋体"_s).family());
        QCOMPARE(dialog.selectedFont().pointSize(), 12);
        QVERIFY(!dialog.pickedColour());
        FontRecord record;
        ApplyQFont(dialog.selectedFont(), record);
        QCOMPARE(FontToString(record), u"FF000008FFFFFFF0000C006000100002宋体"_s);
    }
};

QTEST_MAIN(TestPrintFont)
#include "tst_printfont.moc"
