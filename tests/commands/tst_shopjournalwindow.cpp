// The journal window's view of the whole shop: two tills' journals pushed to the run's
// PostgreSQL server, the window on one of them switched to 全店; its table, text, summary,
// export and check read from the server, and the sync's state shown beside them.

#include "app/WindowFixture.h"

#include "commands/JournalWindow.h"
#include "common/ClosedPort.h"
#include "common/ShopServerFixture.h"
#include "journal/JournalFixtures.h"
#include "shop/ShopDatabase.h"
#include "shop/ShopReports.h"
#include "receipt/DaySummary.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <map>

using namespace Qt::StringLiterals;
using JournalFixtures::Record;
using JournalFixtures::ShopReceipt;
using Keywords = QMap<QString, QString>;

namespace {

// Drives a journal window in its whole-shop view against a real PostgreSQL server and compares
// what it shows with the tills' journals and the server's own rows. The fixture fills two journals
// on disk and pushes them; a test then opens the window on till 1, clicks its buttons and reads
// its widgets back by object name. Dialogs and file choices land in the scripted desktop, where
// tests look for messages. The server is emptied before the fixture is built, as building it
// pushes, and an error left in the desktop at cleanup fails the test.
const QDate Day(2024, 5, 17);

QDateTime at(QDate day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// The visible cells of every row, each row's joined with "|".
QStringList rowsShown(const QTableView *table)
{
    // An empty cell keeps its separator, so a printed receipt, whose last shown cell is empty,
    // ends in "|": "1|09:05:00|张三|3|43.80|".
    QStringList rows;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            if (!table->isColumnHidden(column))
                cells.append(table->model()->index(row, column).data().toString());
        }
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Amounts are in fen, so 4380 here is the 43.80 of the table. The merchant name must equal the one
// open() gives the window's actions, or the composed summaries differ.
DaySummaryInput summaryInput(qint64 receipts, qint64 fen, QList<DaySummaryInput::Operator> ops)
{
    DaySummaryInput input;
    input.margins = {u"0"_s, u"0"_s, u"0"_s};
    input.merchantName = u"星光咖啡馆"_s;
    input.day = Day;
    input.receipts = receipts;
    input.totalFen = fen;
    input.operators = ops;
    return input;
}

} // namespace

// Till 1 (the window's): #1 张三 09:05, #2 李四 10:30 unprinted, #3 李四 14:00, all on Day,
// #1 reprinted on Day; till 2: #1 李四 08:00 and #2 赵六 09:00 on Day, #3 the day after.
class ShopWindowFixture
{
public:
    ShopWindowFixture()
    {
        // Line counts fix the totals the tests expect: 1 line is 7.00, 2 are 31.00, 3 are 43.80
        // and 4 are 46.80.
        Journal &one = journal(1);
        Record(one, ShopReceipt(at(Day, 9, 5), u"张三"_s, 3));
        const qint64 unprinted = Record(one, ShopReceipt(at(Day, 10, 30), u"李四"_s, 2));
        // The unprinted receipt keeps its number, which is why the lists of Day go from 1 to 3 and
        // till 1 counts two receipts, not three.
        one.settle({RecordKey::Kind::Receipt, unprinted}, RecordState::Unprinted);
        Record(one, ShopReceipt(at(Day, 14, 0), u"李四"_s, 1));
        one.beginReprint(1, at(Day, 15, 0), u"PDF"_s);

        Journal &two = journal(2);
        Record(two, ShopReceipt(at(Day, 8, 0), u"李四"_s, 1));
        Record(two, ShopReceipt(at(Day, 9, 0), u"赵六"_s, 2));
        Record(two, ShopReceipt(at(Day.addDays(1), 8, 0), u"赵六"_s, 4));

        // Each till pushes over a connection made with its own keywords and number, and is
        // registered under its journal's id before its records go. Till 1's later receipts are
        // therefore not on the server unless a test syncs them.
        for (auto &[till, journal] : journals) {
            ShopDatabase database(ShopServerFixture::Keywords(till), till);
            database.checkSchema();
            database.registerTill(journal->journalId());
            database.push(*journal, 1000);
        }
    }

    // Creates the till's journal on first use and hands back the same one afterwards. The map owns
    // it through a pointer, so the reference stays good when another till is added.
    Journal &journal(int till)
    {
        auto &slot = journals[till];
        if (!slot)
            slot = std::make_unique<Journal>(dir.filePath(u"till%1/receipts.db"_s.arg(till)));
        return *slot;
    }

    // The window is always on till 1's journal; the argument decides what it knows of the shop.
    // Assigning to the member builds the new window before the old one is destroyed, so a test
    // that must not have both at once resets it first.
    JournalWindow &open(ShopAccess shop)
    {
        JournalActions actions;
        // Reprinting is replaced by noting the number, so a test sees which receipt was asked for
        // without a printer.
        actions.reprint = [this](qint64 number) { reprinted.append(number); };
        actions.merchantName = [] { return u"星光咖啡馆"_s; };
        window = std::make_unique<JournalWindow>(journal(1), actions, nullptr, shop);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        // Puts the window on the receipts' fixed day, whatever day the test runs on.
        window->setDay(Day);
        return *window;
    }
    JournalWindow &openOnShop(ShopSync *sync = nullptr)
    {
        return open(ShopAccess{ShopServerFixture::Keywords(1), 1, sync});
    }

    // The names are a contract with the window's object names: findChild gives null for a name it
    // does not find, and the callers use the pointer unchecked.
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QTableView *table() const { return child<QTableView>("receiptTable"); }
    QPlainTextEdit *text() const { return child<QPlainTextEdit>("receiptText"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QRadioButton *tillButton() const { return child<QRadioButton>("tillButton"); }
    QRadioButton *shopButton() const { return child<QRadioButton>("shopButton"); }
    QLabel *syncState() const { return child<QLabel>("syncState"); }

    // A real click, so the window's own handlers run. Tests read the table straight after it,
    // which relies on the rows being in place when the click returns.
    void showShop() const { QTest::mouseClick(shopButton(), Qt::LeftButton); }
    void clickRow(int row) const
    {
        // The click goes to the middle of column 2, which has to be a shown column: a hidden one
        // has no rectangle to aim at.
        const QRect cell = table()->visualRect(table()->model()->index(row, 2));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Declared in the order they must go in reverse: the window before the journals.
    ScriptedDesktop desktop;
    // Outlives the journals, whose files are in it; the folder is removed when this goes.
    QTemporaryDir dir;
    std::map<int, std::unique_ptr<Journal>> journals;
    std::unique_ptr<JournalWindow> window;
    QList<qint64> reprinted;
};

class TestShopJournalWindow : public QObject
{
    Q_OBJECT

private:
    // The test's own way to the server, apart from the window's: it reads rows to compare with and
    // changes them behind the window's back.
    std::unique_ptr<ShopServerFixture::Connection> server;
    std::unique_ptr<ShopWindowFixture> f;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so a missing server is reported
        // once rather than by each of them.
        if (const QString missing = ShopServerFixture::Ready(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
    }

    void init()
    {
        QString error;
        // Must come before the fixture, whose constructor pushes both tills to this server; rows
        // left from an earlier test would mix with them.
        server = ShopServerFixture::Emptied(&error);
        QVERIFY2(server, qPrintable(error));
        f = std::make_unique<ShopWindowFixture>();
        QVERIFY(f->dir.isValid());
    }

    void cleanup()
    {
        // Everything goes first: a failed comparison must leave no connection behind.
        const QStringList errors = f ? f->desktop.errors : QStringList();
        // The errors were copied above because the desktop goes with the fixture. The fixture may
        // be null here, when init() stopped at the server.
        f.reset();
        server.reset();
        // Any error still in the desktop fails the test, so a test that provokes one has to check
        // it and then clear the list.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    void noShopWithoutServer_data()
    {
        // A server without a till number and a till number without a server must both hide the
        // shop, so neither half alone is enough.
        QTest::addColumn<Keywords>("keywords");
        QTest::addColumn<int>("till");
        QTest::addRow("nothing") << Keywords() << 0;
        QTest::addRow("no till number") << ShopServerFixture::Keywords(1) << 0;
        QTest::addRow("no server") << Keywords() << 4;
    }
    void noShopWithoutServer()
    {
        QFETCH(Keywords, keywords);
        QFETCH(int, till);
        f->open(ShopAccess{keywords, till, nullptr});
        QVERIFY(!f->shopButton()->isVisible());
        QVERIFY(!f->syncState()->isVisible());
        // Till 1's own two printed receipts are listed all the same.
        QCOMPARE(rowsShown(f->table()).size(), 2);
    }

    void shopShowsEveryTill()
    {
        f->openOnShop();
        QVERIFY(f->shopButton()->isVisible());
        QVERIFY(f->tillButton()->isChecked());
        QCOMPARE(rowsShown(f->table()),
                 (QStringList{u"1|09:05:00|张三|3|43.80|"_s, u"3|14:00:00|李四|1|7.00|"_s}));

        f->showShop();
        QVERIFY(f->shopButton()->isChecked());
        // Rows are ordered by till, then number, not by time: 2-000001 of 08:00 comes after
        // 1-000003 of 14:00. The row selected at first is the last in that order, 2-000002,
        // although till 1 printed later that day.
        QCOMPARE(rowsShown(f->table()), (QStringList{u"1-000001|09:05:00|张三|3|43.80|"_s,
                                                     u"1-000003|14:00:00|李四|1|7.00|"_s,
                                                     u"2-000001|08:00:00|李四|1|7.00|"_s,
                                                     u"2-000002|09:00:00|赵六|2|31.00|"_s}));
        // The rows the server holds for the day, but the unprinted one.
        QStringList serverRows = server->rows(
            uR"(SELECT till || '-' || lpad(number::text, 6, '0'), "time", "operator", line_count,
                total FROM receipts WHERE day = ? AND state <> 'unprinted' ORDER BY till, number)"_s,
            {Day});
        QStringList shownRows = rowsShown(f->table());
        for (QString &row : shownRows)
            row.chop(1); // the printed receipts' empty state
        QCOMPARE(shownRows, serverRows);

        // The newest row selected, its text from the server; no reprint of another till's.
        QCOMPARE(f->text()->toPlainText(),
                 f->journal(2).receipt(2)->record.printedText.remove(u'\r'));
        QVERIFY(!f->button("reprintButton")->isEnabled());
        f->clickRow(0);
        QCOMPARE(f->text()->toPlainText(),
                 f->journal(1).receipt(1)->record.printedText.remove(u'\r'));
        // Row 0 is this till's own receipt, and still it cannot be reprinted from the shop's view.
        QVERIFY(!f->button("reprintButton")->isEnabled());

        // Another day, of every till.
        f->window->setDay(Day.addDays(1));
        QCOMPARE(rowsShown(f->table()), QStringList{u"2-000003|08:00:00|赵六|4|46.80|"_s});

        // Back to this till's own.
        f->window->setDay(Day);
        QTest::mouseClick(f->tillButton(), Qt::LeftButton);
        QVERIFY(!f->shopButton()->isChecked());
        QCOMPARE(rowsShown(f->table()),
                 (QStringList{u"1|09:05:00|张三|3|43.80|"_s, u"3|14:00:00|李四|1|7.00|"_s}));
        QVERIFY(f->button("reprintButton")->isEnabled());
        QTest::mouseClick(f->button("reprintButton"), Qt::LeftButton);
        // Going back to the till selected its last row, receipt 3, so that is the number the
        // action gets.
        QCOMPARE(f->reprinted, QList<qint64>{3});
    }

    // A block per till, then the shop's, each as the summary receipt; nothing is printed.
    void summaryOfTheShop()
    {
        f->openOnShop();
        f->showShop();
        QTest::mouseClick(f->button("summaryButton"), Qt::LeftButton);
        // Carriage returns are taken out because the text widget gives plain line feeds. A block
        // ends with a line feed, so the one added between blocks makes an empty line.
        const auto block = [](const QString &heading, const DaySummaryInput &input, int reprints) {
            return heading + u'\n' + ComposeDaySummary(input).remove(u'\r')
                   + u"Reprints: %1\n"_s.arg(reprints);
        };
        // The shop's figures are the tills' added up: 2 + 2 receipts, 5080 + 3800 = 8880 fen, and
        // 李四's 700 on each till as 2 receipts and 1400. The expected operators stand in the order
        // of their first printed receipt across the shop: 08:00, 09:00, 09:05.
        const QString expected
            = block(u"Till 1"_s, summaryInput(2, 5080, {{u"张三"_s, 1, 4380}, {u"李四"_s, 1, 700}}),
                    1)
              + u'\n'
              + block(u"Till 2"_s,
                      summaryInput(2, 3800, {{u"李四"_s, 1, 700}, {u"赵六"_s, 1, 3100}}), 0)
              + u'\n'
              + block(
                  u"Whole shop"_s,
                  summaryInput(4, 8880,
                               {{u"李四"_s, 2, 1400}, {u"赵六"_s, 1, 3100}, {u"张三"_s, 1, 4380}}),
                  1);
        QCOMPARE(f->text()->toPlainText(), expected);
        QCOMPARE(f->desktop.asked, QStringList());
        // The text now belongs to no receipt, so no row may stay selected beside it.
        QVERIFY(f->table()->selectionModel()->selectedRows().isEmpty());

        f->window->setDay(Day.addDays(20));
        QTest::mouseClick(f->button("summaryButton"), Qt::LeftButton);
        QCOMPARE(f->text()->toPlainText(), u"No till printed anything that day."_s);
    }

    void exportWritesTheShopsFile()
    {
        f->openOnShop();
        f->showShop();
        const QString path = f->dir.filePath(u"shop.csv"_s);
        f->desktop.saveFile = path;
        QTest::mouseClick(f->button("exportButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.suggestedSaveNames, QStringList{u"Shop receipts-20240517.csv"_s});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        ShopDatabase database(ShopServerFixture::Keywords(1), 1);
        // The window's file must be, byte for byte, what the export function gives for the same
        // single day over a separate connection.
        QCOMPARE(csv, ExportShopCsv(database, Day, Day));
        // Both tills' goods lines: 3 + 1 of till 1, 1 + 2 of till 2.
        QCOMPARE(csv.count("\r\n"), 1 + 7);
        QVERIFY(csv.contains("\r\n2,2,2024-05-17,09:00:00,"));
    }

    void verifyChecksTheServer()
    {
        f->openOnShop();
        f->showShop();
        QTest::mouseClick(f->button("verifyButton"), Qt::LeftButton);
        QVERIFY2(f->desktop.errors.isEmpty(), qPrintable(f->desktop.errors.join(u'\n')));
        QCOMPARE(f->desktop.infos, QStringList{u"Every record of the shop is intact."_s});
        QCOMPARE(f->desktop.warnings, QStringList());

        // Changes a stored total, 7.00 until now, without touching anything else of the row, so
        // that the second check has to notice the row no longer agrees with its record.
        QVERIFY2(
            server->exec(u"UPDATE receipts SET total = '0.01' WHERE till = 2 AND number = 1"_s),
            qPrintable(server->error()));
        QTest::mouseClick(f->button("verifyButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.warnings, QStringList{ShopErrors::RowChanged(2, u"receipt 1"_s)});
    }

    // With the server hung, the window keeps answering: a read of the shop waits on a worker
    // thread, gives up within its deadline and says so. A timer on the window's thread shows
    // how long it ever went without its turn.
    void aHungServerFreezesNothing()
    {
        f->openOnShop();
        f->showShop();
        QCOMPARE(f->table()->model()->rowCount(), 4);
        // Thaws the server on an early return too, as a failed check leaves the function at once
        // and the tests after it would meet a hung server.
        auto thaw = qScopeGuard([] { ShopServerFixture::Thaw(); });
        QVERIFY(ShopServerFixture::Freeze());
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(20);
        // Each tick notes the time since the one before, so a stretch in which the window's thread
        // ran no events shows up as one long gap.
        connect(&tick, &QTimer::timeout, this,
                [&] { longest = std::max(longest, sinceTick.restart()); });
        sinceTick.start();
        tick.start();
        QElapsedTimer reading;
        reading.start();
        // Selecting the row asks the frozen server for its text. The click returns when the read
        // has given up, and the ticks have to keep coming during it.
        f->clickRow(0);
        const qint64 gaveUp = reading.elapsed();
        // Lets an overdue tick run before the timer stops. Had the click blocked the thread, this
        // tick would record the whole wait; without it, longest could stay 0 and the check pass.
        QTest::qWait(100);
        tick.stop();
        QVERIFY2(longest < 200, qPrintable(u"the window waited %1 ms"_s.arg(longest)));
        QVERIFY2(gaveUp < 10'500, qPrintable(u"the read took %1 ms"_s.arg(gaveUp)));
        QCOMPARE(f->desktop.errors.size(), 1);
        // Both messages are right, depending on how the read failed. Unreachable with an empty
        // detail serves as the start of the message, whatever detail follows.
        QVERIFY2(f->desktop.errors.first().startsWith(ShopErrors::Unreachable(QString()))
                     || f->desktop.errors.first()
                            == ShopErrors::NoAnswer(ShopDatabase::AnswerSeconds),
                 qPrintable(f->desktop.errors.first()));
        f->desktop.errors.clear();
        QVERIFY(ShopServerFixture::Thaw());
        // The server is already running again, so the guard has nothing left to do.
        thaw.dismiss();
        // Another row than the one that failed, so that its text has to be read anew: the window
        // must recover without being reopened.
        f->clickRow(1);
        QVERIFY(f->desktop.errors.isEmpty());
        QVERIFY(!f->text()->toPlainText().isEmpty());
    }

    // The server cannot be reached: said once, and the window stays with this till's records.
    void unreachableServerStaysWithTheTill()
    {
        // Has to live as long as the test: while it holds the port, nothing else can listen there
        // and answer the window.
        ClosedPort closed;
        QVERIFY(closed.port() != 0);
        QMap<QString, QString> keywords = ShopServerFixture::Keywords(1);
        keywords[u"host"_s] = u"127.0.0.1"_s;
        keywords[u"port"_s] = QString::number(closed.port());
        f->open(ShopAccess{keywords, 1, nullptr});
        f->showShop();
        QCOMPARE(f->desktop.errors.size(), 1);
        QVERIFY2(f->desktop.errors.first().startsWith(ShopErrors::Unreachable(QString())),
                 qPrintable(f->desktop.errors.first()));
        f->desktop.errors.clear();
        QVERIFY(f->tillButton()->isChecked());
        QVERIFY(!f->shopButton()->isChecked());
        QCOMPARE(rowsShown(f->table()),
                 (QStringList{u"1|09:05:00|张三|3|43.80|"_s, u"3|14:00:00|李四|1|7.00|"_s}));
        QVERIFY(f->button("reprintButton")->isEnabled());
        // The till's last row, receipt 3, is selected with its text from the journal, so the
        // failed switch leaves a working view.
        QCOMPARE(f->text()->toPlainText(),
                 f->journal(1).receipt(3)->record.printedText.remove(u'\r'));
    }

    // A day the server cannot give is said once, and leaves no other day's rows in the table.
    void aFailedDayLeavesTheTableEmpty()
    {
        f->openOnShop();
        f->showShop();
        QCOMPARE(rowsShown(f->table()).size(), 4);
        QVERIFY2(server->reset(), qPrintable(server->error()));
        // The switch to the shop has already worked here; what fails is a later read. Day's four
        // rows left under the next day's date would pass for that day's receipts.
        f->window->setDay(Day.addDays(1));
        QCOMPARE(f->desktop.errors.size(), 1);
        QVERIFY2(f->desktop.errors.first().startsWith(ShopErrors::Unreachable(QString())),
                 qPrintable(f->desktop.errors.first()));
        f->desktop.errors.clear();
        QCOMPARE(rowsShown(f->table()), QStringList());
        QCOMPARE(f->text()->toPlainText(), QString());
        QVERIFY(!f->button("reprintButton")->isEnabled());
    }

    void syncStateText_data()
    {
        QTest::addColumn<ShopSyncState>("state");
        QTest::addColumn<QString>("text");
        // A sync of the current day is shown by its time with seconds, any other by date and
        // minutes. The fixed date's 18:30:59 becomes 18:30: seconds are cut, not rounded.
        const QDateTime today(QDate::currentDate(), QTime(10, 0, 5));
        const QDateTime earlier(QDate(2024, 5, 17), QTime(18, 30, 59));
        QTest::addRow("not yet known") << ShopSyncState{} << u"Not synced yet"_s;
        QTest::addRow("synced today")
            << ShopSyncState{0, today, {}, false, {}} << u"0 records to send  Last sync 10:00:05"_s;
        QTest::addRow("synced another day") << ShopSyncState{12, earlier, {}, false, {}}
                                            << u"12 records to send  Last sync 2024/05/17 18:30"_s;
        QTest::addRow("failing since")
            << ShopSyncState{3, earlier, u"no route"_s, false, {}}
            << u"3 records to send  Last sync 2024/05/17 18:30  Last error: no route"_s;
        QTest::addRow("never reached")
            << ShopSyncState{7, {}, u"refused"_s, true, {}}
            << u"7 records to send  Not synced yet  Last error: refused"_s;
        // Reached since the last full sync, then failed: a batch cut off.
        QTest::addRow("reached, not finished")
            << ShopSyncState{20, earlier, u"cut off"_s, false, today}
            << u"20 records to send  Last sync 2024/05/17 18:30  Server last reached 10:00:05  "
               u"Last error: cut off"_s;
    }
    void syncStateText()
    {
        QFETCH(ShopSyncState, state);
        QFETCH(QString, text);
        QCOMPARE(SyncStateText(state), text);
    }

    // The label follows a real sync of the window's till: the server reached, then not.
    void syncStateFollowsTheSync()
    {
        // A receipt the server does not have yet.
        Record(f->journal(1), ShopReceipt(at(Day, 16, 0), u"张三"_s, 1));
        // The sync is given the journal's path, not the open journal, and it is not started yet,
        // so the label first reads "Not synced yet".
        ShopSync sync(f->journal(1).path(), ShopServerFixture::Keywords(1), 1);
        f->openOnShop(&sync);
        QVERIFY(f->syncState()->isVisible());
        QCOMPARE(f->syncState()->text(), u"Not synced yet"_s);
        sync.start();
        QTRY_VERIFY_WITH_TIMEOUT(sync.state().lastSync.isValid(), 30'000);
        // Retried, because the label may follow the sync's state a little later than the state
        // itself changes.
        QTRY_COMPARE(f->syncState()->text(), SyncStateText(sync.state()));
        QVERIFY2(f->syncState()->text().startsWith(u"0 records to send  Last sync "_s),
                 qPrintable(f->syncState()->text()));
        // What the sync sent is in the shop's view.
        f->showShop();
        // Third row: the unprinted receipt 2 is left out, so 1-000001 and 1-000003 come before the
        // new 1-000004.
        QCOMPARE(rowsShown(f->table()).at(2), u"1-000004|16:00:00|张三|1|7.00|"_s);

        ClosedPort closed;
        QMap<QString, QString> keywords = ShopServerFixture::Keywords(1);
        keywords[u"host"_s] = u"127.0.0.1"_s;
        keywords[u"port"_s] = QString::number(closed.port());
        ShopSync failing(f->journal(1).path(), keywords, 1);
        // The first window was given a pointer to the first sync; it goes before a window on the
        // failing sync is made.
        f->window.reset();
        // The window keeps the right server address and the sync alone has the closed port, so the
        // failure must reach the label through the sync's state and not through a read of the
        // window's.
        f->open(ShopAccess{ShopServerFixture::Keywords(1), 1, &failing});
        failing.start();
        QTRY_VERIFY_WITH_TIMEOUT(!failing.state().lastError.isEmpty(), 30'000);
        QTRY_VERIFY(f->syncState()->text().contains(u"Last error: "_s
                                                    + ShopErrors::Unreachable(QString())));
        // The failing sync is a local of this function, while the window would otherwise live
        // until cleanup() and outlast the object it points to.
        f->window.reset();
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in a source file, not
// in a header.
QTEST_MAIN(TestShopJournalWindow)
#include "tst_shopjournalwindow.moc"
