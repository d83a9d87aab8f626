// The program speaks the shop's language: under a Chinese locale its messages, and Qt's own
// buttons, read Chinese; under the C locale they are the source texts, the English messages.
// The translations are loaded as the program loads them, for QLocale(). No printer system is in
// reach (CUPS_SERVER points at a closed port, see main), so a print stops at "no default
// printer".

#include "WindowFixture.h"

#include "receipt/Receipt.h"

#include <QAbstractFileIconProvider>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

enum class Situation {
    NoPrinter,      // 打印 with no default printer
    BadSettings,    // a price in printerset.ini that is no number, reported at start-up
    UnusableJournal // 打印 with a receipts.db that is no journal, not set aside
};

// What the boxes said: %1 stands for the journal's path, %2 for the name offered for setting
// it aside.
struct Shown
{
    QStringList errors;
    QStringList asked;
};

const QLocale Chinese(QLocale::Chinese, QLocale::China);
const QRegularExpression AsideName(u"receipts-damaged-\\d{8}-\\d{6}\\.db"_s);

} // namespace

Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(Shown)

class TestLanguage : public QObject
{
    Q_OBJECT

    // As the program starts: the user's locale, then its translations.
    static void startIn(const QLocale &locale)
    {
        QLocale::setDefault(locale);
        LoadTranslations(QLocale());
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    void cleanup() { startIn(QLocale::c()); }

    void messages_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<Situation>("situation");
        QTest::addColumn<Shown>("shown");
        QTest::addRow("Chinese: no printer")
            << Chinese << Situation::NoPrinter << Shown{{u"当前没有选择默认打印机。"_s}, {}};
        QTest::addRow("C: no printer")
            << QLocale::c() << Situation::NoPrinter
            << Shown{{u"There is no default printer currently selected."_s}, {}};
        QTest::addRow("Chinese: bad price in the settings")
            << Chinese << Situation::BadSettings << Shown{{u"“abc”不是有效的数字。"_s}, {}};
        QTest::addRow("C: bad price in the settings")
            << QLocale::c() << Situation::BadSettings
            << Shown{{u"'abc' is not a valid floating point value."_s}, {}};
        QTest::addRow("Chinese: no journal")
            << Chinese << Situation::UnusableJournal
            << Shown{{u"%1 不是小票记录文件。"_s},
                     {u"%1 不是小票记录文件。\n\n是否将此文件原样保留为同一文件夹中的 %2，"
                      u"并新建小票记录？"_s}};
        QTest::addRow("C: no journal")
            << QLocale::c() << Situation::UnusableJournal
            << Shown{{u"%1 is not a receipt journal."_s},
                     {u"%1 is not a receipt journal.\n\nKeep this file unchanged as %2 beside "
                      u"it and start a new receipt journal?"_s}};
    }
    void messages()
    {
        QFETCH(QLocale, locale);
        QFETCH(Situation, situation);
        QFETCH(Shown, shown);
        startIn(locale);
        WindowFixture f(situation == Situation::BadSettings ? "[sp]\n0=咖啡|abc\n"_ba
                                                            : "[user]\ndw=Shop\n"_ba);
        const QString journal = f.dir.filePath(u"receipts.db"_s);
        if (situation == Situation::UnusableJournal) {
            QFile file(journal);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Receipt 1: 12.50\n") > 0);
        }
        f.desktop.answers = {false};
        f.open();
        if (situation != Situation::BadSettings) {
            f.totalEdit()->setText(u"12.00"_s);
            QTest::mouseClick(f.printButton(), Qt::LeftButton);
        }
        QStringList errors;
        for (const QString &text : shown.errors)
            errors.append(text.contains(u"%1"_s) ? text.arg(journal) : text);
        QCOMPARE(f.desktop.errors, errors);
        QCOMPARE(f.desktop.asked.size(), shown.asked.size());
        for (qsizetype i = 0; i < shown.asked.size(); ++i) {
            const QString aside = AsideName.match(f.desktop.asked[i]).captured();
            QCOMPARE(f.desktop.asked[i], shown.asked[i].arg(journal, aside));
        }
    }

    // The start-up offer of the web site, when no browser can open it.
    void noBrowser_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("info");
        QTest::addRow("Chinese") << Chinese << u"无法打开网址 %1：没有找到浏览器。"_s;
        QTest::addRow("C") << QLocale::c()
                           << u"The web address %1 cannot be opened: no web browser was found."_s;
    }
    void noBrowser()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, info);
        startIn(locale);
        WindowFixture f;
        f.desktop.draw = 5;
        f.desktop.answers = {true};
        f.desktop.openResult = false;
        f.open();
        QCOMPARE(f.desktop.opened, QStringList{WebsiteAddress.toString()});
        QCOMPARE(f.desktop.infos, QStringList{info.arg(WebsiteAddress)});
    }

    // The boxes' buttons are Qt's: its own translation comes with the program's.
    void qtButtons_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("yesNo");
        QTest::addColumn<QString>("ok");
        QTest::addRow("Chinese") << Chinese << QStringList{u"是(&Y)"_s, u"否(&N)"_s} << u"确定"_s;
        QTest::addRow("C") << QLocale::c() << QStringList{u"&Yes"_s, u"&No"_s} << u"OK"_s;
    }
    void qtButtons()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, yesNo);
        QFETCH(QString, ok);
        startIn(locale);
        const auto question = MakeMessageBox(BoxKind::YesNo, u"?"_s);
        QCOMPARE((QStringList{question->button(QMessageBox::Yes)->text(),
                              question->button(QMessageBox::No)->text()}),
                 yesNo);
        QCOMPARE(MakeMessageBox(BoxKind::Error, u"!"_s)->button(QMessageBox::Ok)->text(), ok);
    }

    // Qt's file dialog (导出 CSV, the pictures of 小票内容) names a folder's type in the shop's
    // language, as it names everything else.
    void fileDialogTypes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("folder");
        QTest::addRow("Chinese") << Chinese << u"文件夹"_s;
        QTest::addRow("C") << QLocale::c() << u"Folder"_s;
    }
    void fileDialogTypes()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, folder);
        startIn(locale);
        QTemporaryDir dir;
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(dir.path())), folder);
    }
};

int main(int argc, char **argv)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    QApplication app(argc, argv);
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
