/*
 * Checks how the print font travels between its stored string, the window's FontRecord, the sample
 * box and the font chooser. The window cases build a WindowFixture, some from ini text, open it,
 * set an answer in f.desktop and only then click the font button, because the choice is handled
 * within that click. The dialog cases construct PrintFontDialog directly and read its combo boxes.
 * Results are mostly compared through FontToString, so a field altered on the way to QFont and
 * back shows up as a difference in the text.
 */
#include "WindowFixture.h"

#include "platform/PrintFontDialog.h"
#include "settings/FontMapping.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QTimer>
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
        // The record of the opening is empty if the click never reached the chooser; testing it
        // first keeps the next line from dereferencing nothing.
        QVERIFY(f.desktop.fontDialogOpenedWith);
        const QFont opened = *f.desktop.fontDialogOpenedWith;
        QCOMPARE(opened.family(), u"黑体"_s);
        QCOMPARE(opened.pointSize(), 12);
        QVERIFY(opened.bold());
        QVERIFY(opened.italic());
        // The stored string starts with 000000FF, and red is the last of those bytes, hence 255,
        // 0, 0.
        QCOMPARE(f.desktop.fontDialogColour, QColor(255, 0, 0));
    }

    void cancelChangesNothing()
    {
        WindowFixture f;
        f.open();
        const FontRecord before = f.window->printFont();
        const QFont sampleBefore = f.fontSampleEdit()->font();
        // An empty choice stands for a cancelled chooser.
        f.desktop.fontChoice.reset();
        clickFont(f);
        QCOMPARE(f.window->printFont(), before);
        QCOMPARE(f.fontSampleEdit()->font(), sampleBefore);
        // The fixture got no ini text, so the file would exist here only if the window had written
        // it.
        QVERIFY(!QFile::exists(f.iniPath()));
    }

    void confirmedChoiceBecomesThePrintFont_data()
    {
        QTest::addColumn<QFont>("chosen");
        QTest::addColumn<QColor>("colour"); // invalid: colour left alone
        QTest::addColumn<QString>("stored");
        QFont heiti(u"黑体"_s, 14);
        // 14 pt at 96 ppi is 14 * 96 / 72 = 18.67, rounded to 19 pixels and stored negative as
        // FFFFFFED; 000E is the 14 and 0060 the 96.
        QTest::addRow("face and size")
            << heiti << QColor() << u"FF000008FFFFFFED000E006000100002黑体"_s;
        QFont effects(u"宋体"_s, 12);
        effects.setBold(true);
        effects.setUnderline(true);
        effects.setStrikeOut(true);
        // Colour bytes are stored blue, green, red, so 12 34 56 becomes 00563412. The D in 001D
        // adds up the effects: 1 bold, 4 underline, 8 strike-out; italic would be 2.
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
        // No colour in the pick means that only the font was chosen, and the record must then keep
        // the colour it had.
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
        // With no colour picked the sample shows the default window text colour, since this
        // fixture stores no font of its own.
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
        // The digits 286 hold the pitch, 2, and the character set, hex 86 = 134. The four digits
        // before them are the resolution, 0078 = 120.
        QCOMPARE(before.mid(24, 3), u"286"_s);
        QCOMPARE(before.mid(20, 4), u"0078"_s);
        // QFont has no field for the character set or the resolution, so both must be carried over
        // from the record in use when the choice comes back. The height depends on this too: 10 pt
        // at 120 ppi is 17 pixels (FFFFFFEF), while 96 ppi would give 13.
        f.desktop.fontChoice = PickedFont{ToQFont(f.window->printFont()), std::nullopt};
        clickFont(f);
        QCOMPARE(FontToString(f.window->printFont()), before);
    }

    // The real chooser opens on the font as stored, a face this machine lacks included, and
    // gives it back untouched when nothing is changed.
    void realChooserOpensOnTheStoredFont_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("style");
        QFont song(u"宋体"_s, 12);
        QTest::addRow("宋体, shown by a substitute") << song << u"常规"_s;
        QFont missing(u"Courier Nouveau"_s, 10);
        missing.setBold(true);
        missing.setItalic(true);
        missing.setUnderline(true);
        QTest::addRow("a face nobody has") << missing << u"粗斜体"_s;
        // Takes whichever family the machine lists first, so the row depends on no particular font
        // being installed.
        QFont installed(QFontDatabase::families().value(0), 9);
        installed.setStrikeOut(true);
        QTest::addRow("an installed face") << installed << u"常规"_s;
    }
    void realChooserOpensOnTheStoredFont()
    {
        QFETCH(QFont, font);
        QFETCH(QString, style);
        PrintFontDialog dialog(font, Qt::black);
        QCOMPARE(dialog.findChild<QComboBox *>(u"fontFamily"_s)->currentText(), font.family());
        QCOMPARE(dialog.findChild<QComboBox *>(u"fontStyle"_s)->currentText(), style);
        QCOMPARE(dialog.findChild<QComboBox *>(u"fontSize"_s)->currentText(),
                 QString::number(font.pointSize()));
        // QFont compares the requested attributes, not the face that is finally drawn, so this
        // holds for a missing family as well.
        QCOMPARE(dialog.selectedFont(), font);
        QVERIFY(!dialog.pickedColour());
    }

    void realChooserTakesWhatWasChanged()
    {
        PrintFontDialog dialog(QFont(u"宋体"_s, 12), Qt::black);
        dialog.findChild<QComboBox *>(u"fontStyle"_s)->setCurrentIndex(2); // 粗体
        auto *size = dialog.findChild<QComboBox *>(u"fontSize"_s);
        // Typed into the edit field, not picked from the list, so selectedFont() has to read the
        // text.
        size->setEditText(u"15"_s);
        const QFont chosen = dialog.selectedFont();
        QCOMPARE(chosen.family(), u"宋体"_s);
        QCOMPARE(chosen.pointSize(), 15);
        QVERIFY(chosen.bold());
        QVERIFY(!chosen.italic());
    }

    // Through the window, with the real chooser: 确定 on an untouched dialog keeps the stored
    // string to the byte; Escape, also after a change, closes the whole dialog and keeps it too.
    void untouchedChooserKeepsTheStoredFont_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("changeFirst");
        const QString song = u"FF000008FFFFFFF0000C006000100002宋体"_s;
        const QString missing = u"000000FFFFFFFFF0000C006028630002黑体"_s;
        QTest::addRow("宋体, 确定") << song << int(Qt::Key_Return) << false;
        QTest::addRow("黑体 bold italic red, 确定") << missing << int(Qt::Key_Return) << false;
        QTest::addRow("宋体, Escape") << song << int(Qt::Key_Escape) << false;
        QTest::addRow("宋体, changed, Escape") << song << int(Qt::Key_Escape) << true;
    }
    void untouchedChooserKeepsTheStoredFont()
    {
        QFETCH(QString, stored);
        QFETCH(int, key);
        QFETCH(bool, changeFirst);
        WindowFixture f((u"[print]\nfont="_s + stored + u"\n"_s).toUtf8());
        f.open();
        f.desktop.realFontChooser = true;
        QString shownFamily;
        // Starts as true so that the test fails if the timer finds no chooser and returns early.
        bool stillOpen = true;
        // The real chooser blocks inside clickFont, so the keys have to come from a timer set
        // beforehand, which fires in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<PrintFontDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownFamily = dialog->findChild<QComboBox *>(u"fontFamily"_s)->currentText();
            if (changeFirst)
                dialog->findChild<QComboBox *>(u"fontStyle"_s)->setCurrentIndex(3);
            QTest::keyClick(dialog, Qt::Key(key));
            stillOpen = dialog->isVisible();
            // Without this a dialog that ignored the key would keep clickFont from ever returning.
            if (stillOpen)
                dialog->reject(); // so that the test goes on
        });
        clickFont(f);
        // The fields before the face name take 32 characters in all, so the name starts at index
        // 32.
        QCOMPARE(shownFamily, stored.mid(32));
        QVERIFY(!stillOpen);
        QCOMPARE(FontToString(f.window->printFont()), stored);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included below it; without that the
// meta-object would be undefined at link time.
QTEST_MAIN(TestPrintFont)
#include "tst_printfont.moc"
