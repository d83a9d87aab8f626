// The print command to a receipt printer the program reaches itself, through the real window:
// an emulated ESC/POS printer on 127.0.0.1, or on a pseudo-terminal standing in for a USB
// device, answering the status requests with scripted states.
#include "common/ClosedPort.h"
#include "common/EscPosStream.h"
#include "common/TwoWayPrinter.h"
#include "WindowFixture.h"
#include "journal/Journal.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PrinterScript)

namespace {

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray settingsFor(const TwoWayPrinter &printer, bool usb, const QByteArray &extra = {})
{
    QByteArray ini = "[sp]\n0=咖啡|12\n[print]\nqk=0\nhk=0\nqkg=2\n[escpos]\n";
    if (usb)
        ini += "connection=usb\nstatus=1\ndevice=" + printer.devicePath().toUtf8() + "\n";
    else
        ini += "connection=network\nhost=127.0.0.1\nport=" + QByteArray::number(printer.port())
               + "\n";
    return ini + extra;
}

} // namespace

class TestDirectPrintWindow : public QObject
{
    Q_OBJECT

    static void addCoffee(WindowFixture &f) { addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s); }

    static void print(WindowFixture &f) { f.child<QAction>("ActionPrint")->trigger(); }

    static std::optional<StoredReceipt> receiptOne(WindowFixture &f)
    {
        if (!QFile::exists(f.window->journalPath()))
            return std::nullopt;
        Journal journal(f.window->journalPath());
        const auto stored = journal.receipt(1);
        if (stored && stored->record.state == RecordState::Unprinted)
            return std::nullopt;
        return stored;
    }

    static QString printerName(const TwoWayPrinter &printer, bool usb)
    {
        return usb ? printer.devicePath() : u"127.0.0.1:%1"_s.arg(printer.port());
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // What the printer says before and after the receipt decides what the cashier sees and
    // what the journal keeps.
    void printerStates_data()
    {
        QTest::addColumn<PrinterScript>("script");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("printed");  // receipt bytes reached the printer
        QTest::addColumn<QString>("error"); // %1: the printer's name
        QTest::addColumn<QString>("info");  // told after the print; %1: the printer
        QTest::addColumn<int>("state");     // RecordState, -1: no record
        QTest::addRow("online") << PrinterScript::Online() << false << true << QString()
                                << QString() << int(RecordState::Printed);
        QTest::addRow("online, USB") << PrinterScript::Online() << true << true << QString()
                                     << QString() << int(RecordState::Printed);
        QTest::addRow("paper end")
            << PrinterScript::PaperEnd() << false << false
            << u"The receipt printer %1 is out of paper."_s << QString() << -1;
        QTest::addRow("paper end, USB")
            << PrinterScript::PaperEnd() << true << false
            << u"The receipt printer %1 is out of paper."_s << QString() << -1;
        QTest::addRow("cover open")
            << PrinterScript::CoverOpen() << false << false
            << u"The cover of the receipt printer %1 is open."_s << QString() << -1;
        QTest::addRow("silent") << PrinterScript::Silent() << false << false
                                << u"The receipt printer %1 does not answer."_s << QString() << -1;
        QTest::addRow("near end") << PrinterScript::NearEnd() << false << true << QString()
                                  << u"The paper of the receipt printer %1 is nearly used up."_s
                                  << int(RecordState::Printed);
        QTest::addRow("runs out during the job")
            << PrinterScript::RunsOutDuringJob() << false << true << QString()
            << u"The receipt printer %1 ran out of paper while printing. Load paper and check "
               u"the receipt; if it is missing or cut short, reprint it from the receipt "
               u"journal."_s
            << int(RecordState::Unconfirmed);
        // Near its end before the receipt, out after it: one box says so, then the question.
        PrinterScript nearEndThenOut = PrinterScript::NearEnd();
        nearEndThenOut.afterJob = 0x0C;
        QTest::addRow("near end, then runs out during the job")
            << nearEndThenOut << false << true << QString()
            << u"The receipt printer %1 ran out of paper while printing. Load paper and check "
               u"the receipt; if it is missing or cut short, reprint it from the receipt "
               u"journal."_s
            << int(RecordState::Unconfirmed);
    }
    void printerStates()
    {
        QFETCH(PrinterScript, script);
        QFETCH(bool, usb);
        QFETCH(bool, printed);
        QFETCH(QString, error);
        QFETCH(QString, info);
        QFETCH(int, state);
        TwoWayPrinter printer(script, usb ? TwoWayPrinter::Kind::PseudoTerminal
                                          : TwoWayPrinter::Kind::Network);
        QVERIFY(usb ? !printer.devicePath().isEmpty() : printer.port() != 0);
        const QString name = printerName(printer, usb);

        WindowFixture f(settingsFor(printer, usb));
        f.open();
        addCoffee(f);
        print(f);

        const QByteArray goods = gbk(u"咖啡"_s);
        if (printed) {
            QVERIFY(printer.waitForPrinted(goods, std::chrono::seconds(5)));
            QVERIFY(printer.printed().contains("\x1dV")); // the cut
        } else {
            QVERIFY(!printer.printed().contains(goods));
        }
        QCOMPARE(f.desktop.errors, error.isEmpty() ? QStringList() : QStringList{error.arg(name)});
        QCOMPARE(f.desktop.infos, info.isEmpty() ? QStringList() : QStringList{info.arg(name)});
        const auto stored = receiptOne(f);
        if (state < 0) {
            QVERIFY(!stored);
            QVERIFY(f.desktop.asked.isEmpty()); // the goods stay for the next try
            QCOMPARE(f.totalEdit()->text(), u"24.00"_s);
        } else {
            QVERIFY(stored);
            QCOMPARE(int(stored->record.state), state);
            QCOMPARE(stored->record.queue, name);
            QVERIFY(stored->record.printedText.contains(u"咖啡"_s));
            QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        }
    }

    // A name with characters the printer's code page lacks (CJK Extension A and B, an emoji),
    // through the window to a USB printer: the line is drawn as a picture of the full paper
    // width instead of printing "?", the journal keeps the characters, and the next line is
    // text again.
    void charactersTheCodePageLacks_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<int>("drawnLines");
        QTest::addRow("gbk") << QByteArray("gbk") << 1;
        QTest::addRow("gb18030: 㐀 in four bytes, the rest drawn") << QByteArray("gb18030") << 1;
    }
    void charactersTheCodePageLacks()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(int, drawnLines);
        TwoWayPrinter printer(PrinterScript::Online(), TwoWayPrinter::Kind::PseudoTerminal);
        QVERIFY(!printer.devicePath().isEmpty());
        WindowFixture f(settingsFor(printer, true, "cols=48\nencoding=" + encoding + "\n"));
        f.open();
        addGoodsLine(f, u"㐀𠮷😀"_s, u"12"_s, u"1"_s);
        print(f);
        QVERIFY(printer.waitForPrinted("\x1dV", std::chrono::seconds(5)));
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        const EscPosStream::Stream paper = EscPosStream::Parse(printer.printed());
        QCOMPARE(paper.pictures.size(), drawnLines);
        QCOMPARE(paper.pictures[0].size(), QSize(576, 30));
        QVERIFY2(!paper.lines.join(u'\n').contains(u'?'), qPrintable(paper.lines.join(u'\n')));
        QVERIFY(paper.lines.contains(u"  合计小写:12.00"_s));
        const auto stored = receiptOne(f);
        QVERIFY(stored);
        QVERIFY(stored->record.printedText.contains(u"㐀𠮷😀"_s));
    }

    // A printer slow to answer: after half a second of waiting the window says what it waits
    // for, with a busy cursor; both go when the print ends. A quick one shows nothing.
    void longWaitsAreSaid_data()
    {
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<bool>("said");
        QTest::addRow("slow answers") << 900 << true;
        QTest::addRow("quick answers") << 0 << false;
    }
    void longWaitsAreSaid()
    {
        QFETCH(int, answerDelayMs);
        QFETCH(bool, said);
        PrinterScript slow;
        slow.answerDelayMs = answerDelayMs;
        TwoWayPrinter printer(slow);
        const QString name = printerName(printer, false);
        WindowFixture f(settingsFor(printer, false));
        f.desktop.answers = {false};
        f.open();
        addCoffee(f);
        QStringList seen;
        bool busy = false;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, [&] {
            for (const QLabel *line : f.window->findChildren<QLabel *>(u"waitNotice"_s)) {
                if (line->isVisible() && !seen.contains(line->text()))
                    seen.append(line->text());
            }
            if (const QCursor *cursor = QApplication::overrideCursor())
                busy = busy || cursor->shape() == Qt::BusyCursor;
        });
        watch.start();
        print(f);
        watch.stop();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        const QStringList expected
            = {u"Asking the receipt printer %1 whether it is ready…"_s.arg(name),
               u"Waiting for the receipt printer %1 to confirm the receipt…"_s.arg(name)};
        QCOMPARE(seen, said ? expected : QStringList());
        QCOMPARE(busy, said);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(f.window->findChildren<QLabel *>(u"waitNotice"_s).isEmpty());
    }

    // A figure that fills its 7-byte column stands apart from the one before it on the paper:
    // 纸巾 at 1003.00 x 1 never prints "1.001003.00".
    void fullFiguresStandApartOnPaper()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, false));
        f.desktop.answers = {false};
        f.open();
        addGoodsLine(f, u"纸巾"_s, u"1003"_s, u"1"_s);
        print(f);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QVERIFY(printer.waitForPrinted("\x1dV", std::chrono::seconds(5)));
        QVERIFY(
            printer.printed().contains(gbk(u"纸巾"_s) + "                 1003.00   1.00 1003.00"));
        QVERIFY(!printer.printed().contains("1.001003.00"));
    }

    // Paper near its end is said once, not at every receipt.
    void nearEndIsSaidOnce()
    {
        TwoWayPrinter printer(PrinterScript::NearEnd());
        WindowFixture f(settingsFor(printer, false));
        f.open();
        addCoffee(f);
        print(f);
        print(f);
        QCOMPARE(f.desktop.infos.size(), 1);
        QVERIFY(f.desktop.errors.isEmpty());
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(2));
    }

    // A printer that drops the connection in the middle of the receipt: whatever came out is
    // kept, unconfirmed, and the cashier is told to check it.
    void connectionLostMidReceipt()
    {
        PrinterScript script;
        script.closeAfter = 3 * 3 + 40; // the status requests and the start of the receipt
        TwoWayPrinter printer(script);
        WindowFixture f(settingsFor(printer, false));
        f.open();
        addCoffee(f);
        print(f);
        QCOMPARE(f.desktop.errors.size(), 1);
        QVERIFY2(f.desktop.errors[0].contains(u"unconfirmed"_s), qPrintable(f.desktop.errors[0]));
        const auto stored = receiptOne(f);
        QVERIFY(stored);
        QCOMPARE(stored->record.state, RecordState::Unconfirmed);
    }

    // A printer nobody listens for prints nothing and records nothing.
    void unreachablePrinter()
    {
        const ClosedPort closed;
        WindowFixture f("[escpos]\nconnection=network\nhost=127.0.0.1\nport="
                        + QByteArray::number(closed.port()) + "\n");
        f.open();
        addCoffee(f);
        print(f);
        QCOMPARE(f.desktop.errors.size(), 1);
        QVERIFY2(f.desktop.errors[0].contains(u"cannot be reached"_s),
                 qPrintable(f.desktop.errors[0]));
        QVERIFY(!receiptOne(f));
    }

    // The preview of a receipt printer reached directly is its roll, whatever CUPS has; the
    // printer hears nothing of it.
    void previewIsTheRoll()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, false, "cols=32\n"));
        f.open();
        addCoffee(f);
        QStringList shown;
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                if (auto *roll = dialog->findChild<QPlainTextEdit *>())
                    shown = roll->toPlainText().split(u'\n');
                dialog->reject();
            }
        });
        f.child<QAction>("ActionPreview")->trigger();
        QVERIFY(f.desktop.errors.isEmpty());
        QVERIFY(!shown.isEmpty());
        for (const QString &line : shown)
            QVERIFY2(gbk(line).size() <= 32, qPrintable(line));
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [](const QString &line) { return line.contains(u"24.00"_s); }));
        QCOMPARE(printer.connections(), 0);
    }

    // A receipt a previous run left sending to a receipt printer: at the next start it is
    // unconfirmed, and the cashier is told once.
    void sendingRecordIsSettledAtStart()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, false));
        {
            Journal journal(f.dir.filePath(u"receipts.db"_s));
            ReceiptRecord record;
            record.printedAt = QDateTime::currentDateTime().addSecs(-60);
            record.queue = u"127.0.0.1:9100"_s;
            record.operatorName = u"张三"_s;
            record.total = u"24.00"_s;
            record.totalFen = 2400;
            record.printedText = u"咖啡\n"_s;
            record.state = RecordState::Sending;
            record.jobTitle = u"direct-1"_s;
            journal.beginReceipt(record);
        }
        f.open();
        QTRY_COMPARE(f.desktop.infos.size(), 1);
        QVERIFY2(f.desktop.infos[0].contains(u"receipt 1 "_s), qPrintable(f.desktop.infos[0]));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.receipt(1)->record.state, RecordState::Unconfirmed);
        QVERIFY(journal.unsettled().isEmpty());
    }
};

QTEST_MAIN(TestDirectPrintWindow)
#include "tst_directprint_window.moc"
