// The receipt journal through the real window and a real CUPS queue: every printed receipt is
// recorded, and only printed ones; a journal file the program cannot use is set aside on
// request; reprints are marked and recorded as reprints; the preview prints and records
// nothing; the menu reaches each command.

#include "common/CupsJobs.h"
#include "common/ReadOnlyFolder.h"
#include "common/ReceiptPrinter.h"

#include "WindowFixture.h"

#include "commands/JournalWindow.h"

#include "base/CodePage.h"
#include "journal/Journal.h"
#include "platform/GoodsGrid.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace CupsJobs;

class TestJournalPrint : public QObject
{
    Q_OBJECT

    static constexpr int JobTimeoutMs = 120000;
    QString m_queue;
    QString m_marker; // in the merchant name, to tell our jobs from any other

    QByteArray fixture() const
    {
        return (u"[sp]\n0=咖啡|12\n1=奶茶|8\n[print]\nqk=0\nhk=0\nqkg=2\n[user]\ndw=店"_s + m_marker
                + u"\n"_s)
            .toUtf8();
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QAction *action(const WindowFixture &f, const char *name)
    {
        return f.child<QAction>(name);
    }

    bool runTool(const QString &tool, const QStringList &args) const
    {
        bool ok = false;
        run(tool, args, &ok);
        return ok;
    }

    // Runs `open`, and `check` on the modal dialog it brings up; false when none came up.
    static bool withDialog(const std::function<void()> &open,
                           const std::function<void(QDialog *)> &check)
    {
        bool seen = false;
        QTimer timer; // gone with this call, so it never fires into a later test
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                seen = true;
                check(dialog);
            }
        });
        timer.start(0);
        open();
        return seen;
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        m_queue = QPrinterInfo::defaultPrinter().printerName();
        m_marker = QString::number(QCoreApplication::applicationPid());
    }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // Three receipts printed: three records holding what each receipt printed.
    void everyPrintedReceiptIsRecorded()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {true, true, false};
        f.open();
        const QSet<int> before = jobIds(m_queue, u"all"_s);

        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        typeInto(f.operatorBox(), u"张三"_s);
        QTest::mouseClick(f.printButton(), Qt::LeftButton);
        addGoodsLine(f, u"奶茶"_s, u"8"_s, u"1"_s);
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"1"_s);
        QTest::mouseClick(f.printButton(), Qt::LeftButton);
        f.operatorBox()->setEditText(u"李四"_s);
        f.totalEdit()->setText(u"5.5"_s);
        action(f, "ActionPrint")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.desktop.asked.size(), 3);
        QCOMPARE((jobIds(m_queue, u"all"_s) - before).size(), 3);

        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(3));
        struct Expected
        {
            QString operatorName;
            int lines;
            QString total;
            qint64 fen;
        };
        const Expected expected[] = {{u"张三"_s, 1, u"24.00"_s, 2400},
                                     {u"张三"_s, 2, u"20.00"_s, 2000},
                                     {u"李四"_s, 0, u"5.5"_s, 550}};
        for (qint64 number = 1; number <= 3; ++number) {
            const auto stored = journal.receipt(number);
            QVERIFY(stored);
            const ReceiptRecord &r = stored->record;
            const Expected &e = expected[number - 1];
            QCOMPARE(r.operatorName, e.operatorName);
            QCOMPARE(r.lines.size(), e.lines);
            QCOMPARE(r.total, e.total);
            QCOMPARE(r.totalFen, e.fen);
            QCOMPARE(r.queue, m_queue);
            QCOMPARE(r.merchantName, u"店"_s + m_marker);
            QVERIFY(r.printedText.startsWith(u"店"_s + m_marker + u"\n \n"_s));
            QVERIFY(r.printedText.contains(u"合计小写:"_s + e.total + u'\n'));
            QCOMPARE(r.printedAt.date(), QDate::currentDate());
        }
        QCOMPARE(journal.receipt(2)->record.lines.at(1).cells[GoodsLine::Name], u"咖啡"_s);
        const DaySummary day = journal.summary(QDate::currentDate());
        QCOMPARE(day.receipts, 3);
        QCOMPARE(day.totalFen, 4950);
    }

    // A print that fails records nothing: a stopped queue, a bad box.
    void failedPrintRecordsNothing()
    {
        WindowFixture f(fixture());
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"1"_s);
        {
            const auto restore = qScopeGuard([this] { runTool(u"cupsenable"_s, {m_queue}); });
            QVERIFY(runTool(u"cupsdisable"_s, {m_queue}));
            action(f, "ActionPrint")->trigger();
        }
        QCOMPARE(f.desktop.errors,
                 QStringList{u"The printer \"%1\" is not ready: paused."_s.arg(m_queue)});
        f.blankBeforeEdit()->setText(u"x"_s);
        action(f, "ActionPrint")->trigger();
        QCOMPARE(f.desktop.errors.size(), 2);
        QVERIFY(f.desktop.asked.isEmpty());
        QCOMPARE(f.totalEdit()->text(), u"12.00"_s); // the goods stay
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::nullopt);
    }

    // A journal that cannot be written stops the print before anything reaches the printer.
    void unwritableJournalPrintsNothing()
    {
        WindowFixture f(fixture());
        f.open();
        {
            Journal(f.window->journalPath());
        } // an existing journal file
        ReadOnlyFolder readOnly(f.window->journalPath());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.why()));
        f.totalEdit()->setText(u"3.00"_s);
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        action(f, "ActionPrint")->trigger();
        QCOMPARE(f.desktop.errors,
                 QStringList{u"Unable to write to %1."_s.arg(f.window->journalPath())});
        QVERIFY(f.desktop.asked.isEmpty());
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
        QCOMPARE(f.totalEdit()->text(), u"3.00"_s);
    }

    // A receipts.db that is no journal (bytes of some other kind, another program's database)
    // stops the print with a question. Yes keeps the file byte for byte under a dated name
    // beside it and prints with a new journal, which records the receipt; No prints nothing,
    // moves nothing and shows the error.
    void unusableJournalIsSetAsideOnRequest_data()
    {
        QTest::addColumn<bool>("foreignDatabase");
        QTest::addColumn<bool>("answer");
        QTest::addRow("damaged, Yes") << false << true;
        QTest::addRow("damaged, No") << false << false;
        QTest::addRow("another program's database, Yes") << true << true;
        QTest::addRow("another program's database, No") << true << false;
    }
    void unusableJournalIsSetAsideOnRequest()
    {
        QFETCH(bool, foreignDatabase);
        QFETCH(bool, answer);
        WindowFixture f(fixture());
        const QString path = f.dir.filePath(u"receipts.db"_s);
        if (foreignDatabase) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec(u"CREATE TABLE notes (text TEXT)"_s));
                QVERIFY(query.exec(u"INSERT INTO notes VALUES ('买牛奶')"_s));
            }
            QSqlDatabase::database(u"foreign"_s, false).close();
            QSqlDatabase::removeDatabase(u"foreign"_s);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray("\x01\x7f garbage ", 11).repeated(500)) > 0);
        }
        const QByteArray before = bytesOf(path);
        f.desktop.answers = {answer, false}; // set aside?; then keep the goods
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"1"_s);
        const QSet<int> jobsBefore = jobIds(m_queue, u"all"_s);
        action(f, "ActionPrint")->trigger();

        const QString error = u"%1 is not a receipt journal."_s.arg(path);
        QVERIFY2(f.desktop.asked.value(0).startsWith(error + u"\n\n"_s),
                 qPrintable(f.desktop.asked.value(0)));
        const QStringList aside
            = QDir(f.dir.path()).entryList({u"receipts-damaged-*"_s}, QDir::Files);
        if (answer) {
            QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
            QCOMPARE(f.desktop.asked.size(), 2);
            QCOMPARE(aside.size(), 1);
            QVERIFY2(f.desktop.asked[0].contains(aside[0]), qPrintable(f.desktop.asked[0]));
            QCOMPARE(bytesOf(f.dir.filePath(aside[0])), before);
            QCOMPARE((jobIds(m_queue, u"all"_s) - jobsBefore).size(), 1);
            Journal journal(path);
            QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(1));
            QCOMPARE(journal.receipt(1)->record.total, u"12.00"_s);
        } else {
            QCOMPARE(f.desktop.errors, QStringList{error});
            QCOMPARE(f.desktop.asked.size(), 1);
            QCOMPARE(aside, QStringList());
            QCOMPARE(bytesOf(path), before);
            QCOMPARE(jobIds(m_queue, u"all"_s), jobsBefore);
            QCOMPARE(f.totalEdit()->text(), u"12.00"_s); // the goods stay
        }
    }

    // 重打上一张: the stored text again with a 重印 line after the merchant name, recorded as a
    // reprint of that receipt; the day still counts one receipt.
    void reprintOfTheLastReceipt()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {true};
        f.open();
        action(f, "ActionReprintLast")->trigger();
        QCOMPARE(f.desktop.infos, QStringList{u"小票记录中还没有小票。"_s});

        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        action(f, "ActionPrint")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        action(f, "ActionReprintLast")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        // The reprint is said, with the receipt's number.
        QCOMPARE(f.desktop.infos.last(), u"已重打第 1 号小票。"_s);
        const QSet<int> added = jobIds(m_queue, u"all"_s) - before;
        QCOMPARE(added.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(jobIds(m_queue, u"completed"_s).contains(added), JobTimeoutMs);
        SpooledJob job;
        QString error;
        QVERIFY2(findJob(added, u"店"_s + m_marker, &job, &error) > 0, qPrintable(error));
        const QStringList lines = printedLines(job);
        QCOMPARE(lines.value(0), u"店"_s + m_marker);
        QVERIFY2(lines.value(1).startsWith(u"重印 "_s + FormatInvoiceDate(QDate::currentDate())),
                 qPrintable(lines.value(1)));
        QCOMPARE(lines.value(2),
                 u"  开票日期:"_s + FormatInvoiceDate(QDate::currentDate()) + u"  开票员:"_s);

        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(1));
        QCOMPARE(journal.reprints(1).size(), 1);
        QCOMPARE(journal.reprints(1).first().queue, m_queue);
        const DaySummary day = journal.summary(QDate::currentDate());
        QCOMPARE(day.receipts, 1);
        QCOMPARE(day.totalFen, 2400);
    }

    // 小票记录 from the menu (Ctrl+J): the day's receipts; its 日结 prints the day's figures
    // (no sale) and its 重打 reprints through the same printing as the print command.
    void journalWindowFromTheMenu()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {true, true}; // clear after printing; print the summary
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        action(f, "ActionPrint")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        const QSet<int> before = jobIds(m_queue, u"all"_s);

        QApplication::setActiveWindow(f.window.get());
        int rows = -1;
        QVERIFY(withDialog([&] { QTest::keyClick(f.window.get(), Qt::Key_J, Qt::ControlModifier); },
                           [&](QDialog *dialog) {
                               auto *journal = qobject_cast<JournalWindow *>(dialog);
                               QVERIFY(journal);
                               QCOMPARE(journal->day(), QDate::currentDate());
                               rows = journal->findChild<QTableView *>()->model()->rowCount();
                               for (const QString &caption : {u"重打"_s, u"日结"_s}) {
                                   for (QPushButton *b : journal->findChildren<QPushButton *>()) {
                                       if (b->text() == caption)
                                           b->click();
                                   }
                               }
                               journal->reject();
                           }));
        QCOMPARE(rows, 1);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.desktop.asked.last(), u"是否打印日结单？"_s);
        const QSet<int> added = jobIds(m_queue, u"all"_s) - before;
        QCOMPARE(added.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(jobIds(m_queue, u"completed"_s).contains(added), JobTimeoutMs);

        SpooledJob summary;
        QString error;
        QVERIFY2(findJob(added, u"日结"_s, &summary, &error) > 0, qPrintable(error));
        const QStringList lines = printedLines(summary);
        QVERIFY2(lines.contains(u"  小票数: 1"_s) && lines.contains(u"  合计: 24.00"_s)
                     && lines.contains(u"  合计大写:贰拾肆元整"_s),
                 qPrintable(lines.join(u'|')));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(1)); // the summary is no sale
        QCOMPARE(journal.reprints(1).size(), 1);
    }

    // The preview shows the receipt on the queue's pages and prints, saves and records
    // nothing; its 打印 runs the print command, question included.
    void previewPrintsOnlyWhenAsked()
    {
        WindowFixture f(fixture());
        f.desktop.answers = {false};
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        const QByteArray settings = f.iniBytes();
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        int pages = 0;
        QVERIFY(withDialog([&] { action(f, "ActionPreview")->trigger(); },
                           [&](QDialog *preview) {
                               auto *view = preview->findChild<QPrintPreviewWidget *>();
                               QVERIFY(view);
                               view->updatePreview();
                               pages = view->pageCount();
                               preview->reject();
                           }));
        QCOMPARE(pages, 1);
        QVERIFY(f.desktop.errors.isEmpty());
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
        QCOMPARE(f.iniBytes(), settings);
        QVERIFY(!QFile::exists(f.window->journalPath()));
        QVERIFY(f.desktop.asked.isEmpty());

        // Ctrl+Shift+P opens it; its 打印 prints as the print command does.
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(withDialog(
            [&] {
                QTest::keyClick(f.window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            },
            [](QDialog *preview) { preview->accept(); }));
        QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        QCOMPARE((jobIds(m_queue, u"all"_s) - before).size(), 1);
        QCOMPARE(Journal(f.window->journalPath()).lastReceiptNumber(), std::optional<qint64>(1));
    }

    // A bad box stops the preview with the print command's message.
    void previewOfABadBox()
    {
        WindowFixture f(fixture());
        f.open();
        action(f, "ActionPreview")->trigger(); // the total box is empty
        QCOMPARE(f.desktop.errors, QStringList{u"'' is not a valid floating point value."_s});
    }

    // On a receipt printer the preview is its roll: the lines the printer would print, laid out
    // for its column count, and nothing reaches the printer.
    void previewOfAReceiptPrinter()
    {
        EmulatedReceiptPrinter printer;
        const RawQueues::DefaultRawQueue queue(u"xiaopiao-preview-%1"_s.arg(m_marker),
                                               printer.port());
        QVERIFY2(queue.ready(), "lpadmin cannot add a raw queue");

        WindowFixture f(fixture() + "[escpos]\ncols=32\n");
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        QStringList shown;
        QVERIFY(withDialog([&] { action(f, "ActionPreview")->trigger(); },
                           [&](QDialog *preview) {
                               auto *roll = preview->findChild<QPlainTextEdit *>();
                               QVERIFY(roll);
                               shown = roll->toPlainText().split(u'\n');
                               preview->reject();
                           }));
        QVERIFY(f.desktop.errors.isEmpty());
        ReceiptInput in;
        in.margins.leadingSpaces = u"2"_s;
        in.margins.blankBefore = in.margins.blankAfter = u"0"_s;
        in.merchantName = u"店"_s + m_marker;
        in.date = QDate::currentDate();
        in.lines[0] = {u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
        in.total = u"24.00"_s;
        in.phone = f.phoneEdit()->text();
        in.closing = f.closingWordsEdit()->text();
        QStringList expected;
        for (const QByteArray &line : EscPosPaperLines(ComposeRollReceipt(in, 32), 32))
            expected.append(CodePage::FromAnsi(line));
        QCOMPARE(shown, expected);
        // On 58 mm paper the goods line's figures stand whole under its name, at the right edge.
        const qsizetype name = shown.indexOf(u"  咖啡"_s);
        QVERIFY(name > 0);
        QCOMPARE(shown.value(name + 1), QString(11, u' ') + u"  12.00   2.00  24.00"_s);
        QTest::qWait(200);
        QCOMPARE(printer.connections(), 0);
    }

    // The menu bar: captions, shortcuts, and each command reaches its handler.
    // The question comes as soon as CUPS took the job, and the record is settled by CUPS's
    // verdict after it: a raw queue whose receipt printer nobody answers for has its job
    // cancelled rather than left to come out later, the cashier is told at once which receipt
    // did not print, and the journal keeps it, unconfirmed, to be reprinted from there.
    void jobThatFailsAfterTheQuestion()
    {
        const ClosedPort closed;
        const RawQueues::DefaultRawQueue queue(u"xiaopiao-gone-%1"_s.arg(m_marker), closed.port());
        QVERIFY2(queue.ready(), "lpadmin cannot add a raw queue");

        WindowFixture f(fixture() + "[cups]\nundelivered=2\n");
        f.desktop.answers = {true};
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        action(f, "ActionPrint")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        QVERIFY(f.totalEdit()->text().isEmpty()); // the cashier went on
        {
            Journal journal(f.window->journalPath());
            QCOMPARE(journal.receipt(1)->record.state, RecordState::Sending);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.desktop.infos.size(), 1, 15000);
        QVERIFY2(f.desktop.infos[0].startsWith(u"Receipt 1 did not print. The printer \"%1\" "
                                               u"cannot be reached"_s.arg(queue.name())),
                 qPrintable(f.desktop.infos[0]));
        QVERIFY(f.desktop.infos[0].endsWith(u"reprint it from the receipt journal "
                                            u"(记录 → 小票记录)."_s));
        QString active;
        RawQueues::Run(u"lpstat"_s, {u"-o"_s, queue.name()}, &active);
        QCOMPARE(active.trimmed(), QString());
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.receipt(1)->record.state, RecordState::Unconfirmed);
        QCOMPARE(journal.dayRows(QDate::currentDate()).size(), 1);
    }

    // On 58 mm paper every goods line's figures come out whole on one line of the roll.
    void rawQueueGetsTheRollLayout()
    {
        EmulatedReceiptPrinter printer;
        const RawQueues::DefaultRawQueue queue(u"xiaopiao-roll-%1"_s.arg(m_marker), printer.port());
        QVERIFY2(queue.ready(), "lpadmin cannot add a raw queue");

        WindowFixture f(fixture() + "[escpos]\ncols=32\n");
        f.desktop.answers = {false};
        f.open();
        addGoodsLine(f, u"特别长的商品名称一二三四五六七八九十ABC"_s, u"12.34"_s, u"3"_s);
        action(f, "ActionPrint")->trigger();
        QVERIFY(f.desktop.errors.isEmpty());
        QVERIFY(printer.waitForJobs(1, std::chrono::seconds(60)));
        const QList<QByteArray> lines = printer.jobs().first().split('\n');
        const auto wholeOnOneLine = [&](const QByteArray &figure) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QByteArray &line) { return line.contains(figure); });
        };
        QVERIFY(wholeOnOneLine("12.34"));
        QVERIFY(wholeOnOneLine("3.00"));
        QVERIFY(wholeOnOneLine("37.02"));
        for (const QByteArray &line : lines) {
            // The lines that carry commands (the first, the cut) are not paper lines.
            if (!line.contains('\x1b') && !line.contains('\x1c') && !line.contains('\x1d'))
                QVERIFY2(line.size() <= 32, line.constData());
        }
        Journal journal(f.window->journalPath());
        QTRY_COMPARE(journal.receipt(1)->record.state, RecordState::Printed);
    }

    void menu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addRow("打印") << "ActionPrint" << u"打印(&P)"_s << QKeySequence(u"Ctrl+P"_s);
        QTest::addRow("打印预览") << "ActionPreview" << u"打印预览(&V)"_s
                                  << QKeySequence(u"Ctrl+Shift+P"_s);
        QTest::addRow("退出") << "ActionQuit" << u"退出(&X)"_s << QKeySequence(u"Ctrl+Q"_s);
        QTest::addRow("小票记录") << "ActionJournal" << u"小票记录(&J)…"_s
                                  << QKeySequence(u"Ctrl+J"_s);
        QTest::addRow("重打上一张") << "ActionReprintLast" << u"重打上一张(&L)"_s << QKeySequence();
        QTest::addRow("关于") << "ActionAbout" << u"关于(&A)"_s << QKeySequence();
    }
    void menu()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QKeySequence, shortcut);
        WindowFixture f;
        f.open();
        QAction *a = f.child<QAction>(qPrintable(action));
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        QVERIFY(f.window->menuBar()->isVisible());
    }

    void menuTitles()
    {
        WindowFixture f;
        f.open();
        QStringList titles;
        for (QAction *menu : f.window->menuBar()->actions())
            titles.append(menu->text());
        QCOMPARE(titles, (QStringList{u"文件(&F)"_s, u"记录(&R)"_s, u"帮助(&H)"_s}));
    }

    void quitClosesTheWindow()
    {
        WindowFixture f("[user]\ndw=Shop\n");
        f.open();
        const QByteArray before = f.iniBytes();
        QTest::keyClick(f.window.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.iniBytes(), before); // nothing saved on the way out
    }

    void aboutNamesTheProgram()
    {
        WindowFixture f;
        f.open();
        QString shown;
        QVERIFY(withDialog([&] { action(f, "ActionAbout")->trigger(); },
                           [&](QDialog *box) {
                               shown = qobject_cast<QMessageBox *>(box)->text();
                               box->accept();
                           }));
        QVERIFY2(shown.contains(u"墨梭通用小票打印软件"_s)
                     && shown.contains(QCoreApplication::applicationVersion())
                     && shown.contains(WebsiteAddress.toString()),
                 qPrintable(shown));
    }
};

QTEST_MAIN(TestJournalPrint)
#include "tst_journal_print.moc"
