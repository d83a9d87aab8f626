/*
 * Drives the real window from keyed-in goods to paper and compares what came out with one fixed
 * receipt. Tests on the CUPS queue find their job by comparing job ids before and after the click,
 * then read its text back from the spool; the raw queue test instead takes the bytes an emulated
 * printer received. The settings text and the expected lines share a process marker and the same
 * figures, so a change to one needs the matching change in the other. Questions and errors go to a
 * scripted desktop, whose answers are set before the print that needs them.
 */
#include "common/CupsJobs.h"
#include "common/EscPosStream.h"
#include "common/ReceiptPrinter.h"

#include "WindowFixture.h"

#include "platform/GoodsGrid.h"
#include "receipt/Receipt.h"

#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QScopeGuard>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace CupsJobs;

// One receipt end to end on the real window: pick a product, type a quantity, add, print to the
// default CUPS printer, answer the question; then read the job back from the spool.
class TestPrintEndToEnd : public QObject
{
    Q_OBJECT

    static constexpr int JobTimeoutMs = 120000;

    // Both strings are filled in initTestCase, after the check that CUPS is available, and stay
    // the same for all tests.
    QString m_queue;
    QString m_marker; // in the merchant name, to tell our jobs from any other

    // Ends with a newline, so a test can append a whole section of its own, as the raw queue test
    // does.
    QByteArray fixture() const
    {
        return (u"[sp]\n0=咖啡|12\n[print]\nqk=1\nhk=1\nqkg=2\ndh=0871-1234567\n"
                "jsy=谢谢惠顾，欢迎再来！\n[user]\ndd=人民路1号\ndw=星光咖啡馆"_s
                + m_marker + u"\n"_s)
            .toUtf8();
    }

    // The receipt for keyInCoffee on the fixture's settings: 2.00 at 12.00 gives 24.00, in figures
    // and in words. Blank lines are not listed, so output that may contain them has to be filtered
    // before comparing. Every line after the merchant name starts with the two spaces set by
    // qkg=2.
    QStringList expectedLines() const
    {
        const QString date = FormatInvoiceDate(QDate::currentDate());
        return {
            u"星光咖啡馆"_s + m_marker,
            u"  开票日期:"_s + date + u"  开票员:张三"_s,
            u"  ******************************************"_s,
            u"  品名                   单价   数量   金额"_s,
            u"  咖啡                  12.00   2.00  24.00"_s,
            u"  ******************************************"_s,
            u"  合计小写:24.00"_s,
            u"  合计大写:贰拾肆元整"_s,
            u"  ******************************************"_s,
            u"  地点:人民路1号"_s,
            u"  电话:0871-1234567"_s,
            u"  谢谢惠顾，欢迎再来！"_s,
            u"  本小票由墨梭软件工作室设计"_s,
            u"  "_s + WebsiteAddress.toString(),
        };
    }

    // Keys in the receipt as a user does.
    static void keyInCoffee(WindowFixture &f)
    {
        // Choosing the entry also fills the unit price, which the next check relies on; only the
        // quantity is typed.
        f.productBox()->setCurrentIndex(0); // picked from the list
        QCOMPARE(f.unitPriceEdit()->text(), u"12.00"_s);
        typeInto(f.quantityEdit(), u"2"_s);
        QCOMPARE(f.amountEdit()->text(), u"24.00"_s);
        QTest::mouseClick(f.addButton(), Qt::LeftButton);
        typeInto(f.operatorBox(), u"张三"_s);
    }

    // Clicks 打印 and returns the job it printed (id 0 when none reached the queue).
    SpooledJob print(WindowFixture &f)
    {
        // The ids are taken before the click, so the difference holds just what was queued since,
        // whatever older jobs the queue remembers.
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        QTest::mouseClick(f.printButton(), Qt::LeftButton);
        const QSet<int> added = jobIds(m_queue, u"all"_s) - before;
        SpooledJob job;
        // The default job goes back with id 0, which letterInAPrintSettingStopsBeforePrinting
        // expects and the other callers treat as failure.
        if (added.isEmpty())
            return job;
        // The QtTest macros leave the enclosing function with a plain return, which does not
        // compile in one that returns a SpooledJob, hence the void lambda. A failed check ends
        // only the lambda; the test is marked failed and the job is returned as far as it was
        // filled.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(jobIds(m_queue, u"completed"_s).contains(added), JobTimeoutMs);
            QString error;
            QVERIFY2(findJob(added, u"星光咖啡馆"_s + m_marker, &job, &error) > 0,
                     qPrintable(error));
        }();
        return job;
    }

    // Cells are addressed column first, and both indexes start at 1. One filled cell or a total
    // that is not empty makes this false, so negating it proves only that something was kept.
    static bool goodsEmpty(const WindowFixture &f)
    {
        auto *grid = f.goodsGrid();
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 4; ++c)
                if (!grid->cell(c, r).isEmpty())
                    return false;
        return f.totalEdit()->text().isEmpty();
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        m_queue = QPrinterInfo::defaultPrinter().printerName();
        // The process id makes the merchant name differ from that of another run going on at the
        // same time.
        m_marker = QString::number(QCoreApplication::applicationPid());
    }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void printThenYes()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {true};
        f.open();
        keyInCoffee(f);
        const SpooledJob job = print(f);
        QVERIFY2(job.id > 0, "no job printed");
        QCOMPARE(job.pages, 1);
        QCOMPARE(printedLines(job), expectedLines());

        QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        QVERIFY(f.desktop.errors.isEmpty());
        QVERIFY(goodsEmpty(f));

        // The settings file now holds the product, the new operator and the settings.
        Settings saved;
        QCOMPARE(LoadSettingsFile(f.iniPath(), saved), QStringList());
        QCOMPARE(saved.products.size(), 1);
        QCOMPARE(saved.products[0].name, u"咖啡"_s);
        QCOMPARE(saved.products[0].unitPrice, 12.0);
        QCOMPARE(saved.operators, QStringList{u"张三"_s});
        QCOMPARE(saved.margins.blankBefore, u"1"_s);
        QCOMPARE(saved.margins.leadingSpaces, u"2"_s);
        QCOMPARE(saved.merchant.name, u"星光咖啡馆"_s + m_marker);
        QCOMPARE(FontToString(saved.font), FontToString(f.window->printFont()));
        const QString text = QString::fromUtf8(f.iniBytes());
        QVERIFY(text.contains(u"jsy=谢谢惠顾，欢迎再来！"_s)); // copied under [user]
    }

    void printThenNoKeepsTheGoodsForAnotherCopy()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {false, false};
        f.open();
        keyInCoffee(f);
        const SpooledJob first = print(f);
        QVERIFY(first.id > 0);
        QVERIFY(!goodsEmpty(f));
        QCOMPARE(f.totalEdit()->text(), u"24.00"_s);
        const SpooledJob second = print(f);
        QVERIFY(second.id > 0);
        // Equal text alone could come from reading the first job twice; the differing ids show
        // that a second one was queued.
        QVERIFY(second.id != first.id);
        QCOMPARE(printedLines(second), printedLines(first));
        QCOMPARE(printedLines(second), expectedLines());
    }

    void letterInAPrintSettingStopsBeforePrinting()
    {
        WindowFixture f(fixture());
        f.open();
        keyInCoffee(f);
        f.blankBeforeEdit()->setText(u"abc"_s);
        const SpooledJob job = print(f);
        QCOMPARE(job.id, 0);
        QCOMPARE(f.desktop.errors, QStringList{u"''abc'' is not a valid integer value."_s});
        QVERIFY(f.desktop.asked.isEmpty());
        QCOMPARE(f.totalEdit()->text(), u"24.00"_s);
        QVERIFY(!goodsEmpty(f));
        // The bad text is already in the file although the print was refused: the settings are
        // saved even when a number in them cannot be used.
        QVERIFY(QString::fromUtf8(f.iniBytes()).contains(u"qk=abc"_s));
    }

    void unwritableSettingsFilePrintsNothing()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(u"not-a-folder"_s);
        // A regular file stands where the path needs a folder, so the settings file cannot be
        // created whatever rights the user running the test has. The temporary QFile creates it
        // and closes it at the end of the statement.
        QFile(blocker).open(QIODevice::WriteOnly);
        const QString path = blocker + u"/printerset.ini"_s;
        // Built by hand rather than through WindowFixture, because the window needs this
        // particular path. The desktop is declared first and so outlives the window that reports
        // to it.
        ScriptedDesktop desktop;
        MainWindow window(path);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const ControlsOf controls(window);
        QLineEdit *box = controls.totalEdit();
        box->setText(u"5.00"_s);
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        controls.printButton()->click();
        QCOMPARE(desktop.errors, QStringList{u"Unable to write to %1."_s.arg(path)});
        QVERIFY(desktop.asked.isEmpty());
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
        QCOMPARE(box->text(), u"5.00"_s);
    }

    // A bad product entry and a bad font string: the rest of the file loads, a receipt prints,
    // and the file keeps both entries as they were until they are repaired or replaced.
    void unreadEntriesSurviveAPrint()
    {
        const QString badFont = u"FF000008FFFFFFF0000C0060001X0002宋体"_s;
        WindowFixture f(
            u"[sp]\n0=咖啡|12\n1=b|x\n2=c|3\n[kp]\n0=张三\n[print]\nfont=%1\nqk=1\n"
            "hk=1\nqkg=2\n[user]\ndd=人民路1号\ndw=星光咖啡馆%2\n"_s.arg(badFont, m_marker)
                .toUtf8());
        // One yes for each of the two prints below; the first clears the goods, so keyInCoffee can
        // start afresh for the second.
        f.desktop.answers = {true, true};
        f.open();
        // Only the product entry is reported on opening; the font string that cannot be read
        // raises no message.
        QCOMPARE(f.desktop.errors, QStringList{u"'x' is not a valid floating point value."_s});
        QCOMPARE(f.invoiceDateEdit()->date(), QDate::currentDate());
        keyInCoffee(f);
        // A name that is not in the list, with its own price, joins the saved products once it is
        // added and printed.
        f.productBox()->setEditText(u"新品"_s);
        f.unitPriceEdit()->setText(u"5"_s);
        typeInto(f.quantityEdit(), u"1"_s);
        QTest::mouseClick(f.addButton(), Qt::LeftButton);
        QVERIFY(print(f).id > 0);

        IniFile ini(f.iniPath());
        QVERIFY(ini.load());
        // The entries are renumbered: those that were read come first, then the new product, and
        // the unread b|x moves from index 1 to the end with its text unchanged.
        QCOMPARE(ini.numberedValues(u"sp"_s),
                 (QStringList{u"咖啡|12"_s, u"c|3"_s, u"新品|5"_s, u"b|x"_s}));
        QCOMPARE(ini.value(u"print"_s, u"font"_s), std::optional<QString>(badFont));
        QCOMPARE(ini.value(u"print"_s, u"qk"_s), std::optional<QString>(u"1"_s));
        QCOMPARE(ini.value(u"user"_s, u"dd"_s), std::optional<QString>(u"人民路1号"_s));

        // A font chosen in the window replaces the string that could not be read.
        f.desktop.fontChoice = PickedFont{QFont(u"宋体"_s, 12), std::nullopt};
        QTest::mouseClick(f.fontButton(), Qt::LeftButton);
        keyInCoffee(f);
        QVERIFY(print(f).id > 0);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"print"_s, u"font"_s),
                 std::optional<QString>(u"FF000008FFFFFFF0000C006000100002宋体"_s));
    }

    // A thermal receipt printer on a raw queue: the window's print sends ESC/POS, the printer
    // gets the receipt's lines in GBK and one cut, and the question follows.
    void receiptPrinterOnARawQueue()
    {
        // The queue needs the printer's port, so the printer is created first; being destroyed in
        // reverse order, the queue goes before the printer it points to.
        EmulatedReceiptPrinter printer;
        QVERIFY(printer.port() != 0);
        const RawQueues::DefaultRawQueue queue(
            u"xiaopiao-window-%1"_s.arg(QCoreApplication::applicationPid()), printer.port());
        QVERIFY2(queue.ready(), "lpadmin cannot add a raw queue");

        WindowFixture f(fixture() + "[escpos]\ncols=48\ncut=1\ndrawer=1\n");
        f.desktop.answers = {true};
        f.open();
        keyInCoffee(f);
        QTest::mouseClick(f.printButton(), Qt::LeftButton);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        QVERIFY(goodsEmpty(f));

        // The window is done once the job is queued; CUPS delivers it afterwards, so the bytes
        // have to be waited for.
        QVERIFY2(printer.waitForJobs(1, std::chrono::milliseconds(JobTimeoutMs)),
                 "the printer got nothing");
        const QByteArray bytes = printer.jobs().first();
        // ESC @ resets the printer and must come first. The check for %PDF shows that the window
        // did not send the page it would send to an ordinary queue.
        QVERIFY(bytes.startsWith("\x1b\x40"));
        QVERIFY(!bytes.contains("%PDF"));
        const EscPosStream::Stream paper = EscPosStream::Parse(bytes);
        // The order matters on paper: reset, Chinese character mode, the text, feed and cut, then
        // the drawer pulse that drawer=1 asks for.
        QCOMPARE(paper.shape, (QStringList{u"ESC @"_s, u"FS &"_s, u"<text>"_s, u"GS V 66 0"_s,
                                           u"ESC p 0 25 250"_s}));
        QStringList printed;
        // The fixture's blank line settings put empty lines around the receipt, which
        // expectedLines leaves out.
        for (const QString &line : paper.lines) {
            if (!line.trimmed().isEmpty())
                printed.append(line);
        }
        QCOMPARE(printed, expectedLines());
        QCOMPARE(printer.jobs().size(), 1);
    }

    void chosenFontPrintsAndIsSaved()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {true};
        f.open();
        QFont sharp(u"WenQuanYi Zen Hei Sharp"_s, 14);
        f.desktop.fontChoice = PickedFont{sharp, std::nullopt};
        QTest::mouseClick(f.fontButton(), Qt::LeftButton);
        keyInCoffee(f);
        const SpooledJob job = print(f);
        QVERIFY(job.id > 0);
        // This face is not monospaced, so only the words are compared, not their columns.
        const auto words = [](const QStringList &lines) {
            QStringList out;
            for (const QString &line : lines)
                out << line.simplified().remove(u' ');
            return out;
        };
        QCOMPARE(words(printedLines(job)), words(expectedLines()));
        bool ok = false;
        // Comparing words cannot tell which face was used, so the fonts are read from the spooled
        // PDF itself, where the name appears without spaces.
        const QString fonts = run(u"pdffonts"_s, {job.path}, &ok);
        QVERIFY(ok);
        QVERIFY2(fonts.contains(u"WenQuanYiZenHeiSharp"_s), qPrintable(fonts));
        QVERIFY(QString::fromUtf8(f.iniBytes())
                    .contains(u"font=FF000008FFFFFFED000E006000100017WenQuanYi Zen Hei Sharp"_s));
    }
};

QTEST_MAIN(TestPrintEndToEnd)
#include "tst_print_endtoend.moc"
