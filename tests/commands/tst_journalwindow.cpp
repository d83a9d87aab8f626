// The journal window on a real journal file: a day's receipts in the table, the selected one's
// printed text, its reprint through the main window's action, the day's summary, the CSV
// export, the check of the journal, and the keys a person uses in it.

#include "app/WindowFixture.h"

#include "commands/JournalWindow.h"
#include "base/Error.h"
#include "common/ReadOnlyFolder.h"
#include "journal/JournalFixtures.h"
#include "receipt/ReceiptPicture.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <QTableView>

using namespace Qt::StringLiterals;
using JournalFixtures::Record;
using JournalFixtures::RecordReprint;
using JournalFixtures::ShopReceipt;

namespace {

// A fixed day lets the tests spell out dates in notes, file names and messages, whatever day they
// run on.
const QDate Day(2024, 5, 17);

QDateTime at(QDate day, int hour, int minute)
{
    return QDateTime(day, QTime(hour, minute));
}

// One row of the table as shown.
QStringList rowOf(const QTableView *table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        cells.append(table->model()->index(row, column).data().toString());
    return cells;
}

// Changes the journal file as someone outside the program would; false with a warning when a
// statement fails.
bool alterFile(const QString &path, const QStringList &statements)
{
    // A named connection of its own leaves the default connection and any other open one alone.
    const QString name = u"alter"_s;
    bool ok = true;
    {
        // The inner block makes `db` and `query` go out of scope before removeDatabase(), which
        // needs a connection that nothing uses any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            // `ok` is tested first, so after a failed open or statement the remaining ones are
            // skipped.
            if (ok && !query.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Runs `onAsk` when a question is asked, to see the window as the person answering sees it.
class WatchingDesktop : public ScriptedDesktop
{
public:
    bool askYesNo(const QString &text, bool topmost) override
    {
        // The hook runs before the scripted answer is taken, while the window is still waiting for
        // it.
        if (onAsk)
            onAsk();
        return ScriptedDesktop::askYesNo(text, topmost);
    }
    std::function<void()> onAsk;
};

} // namespace

// A journal with receipts 1-5: 1 the day before, 2-4 on Day (2 operators), 5 the day after;
// receipt 3 was reprinted on Day. A window on it, its actions recording what they are asked.
class JournalWindowFixture
{
public:
    JournalWindowFixture()
        : journal(dir.filePath(u"receipts.db"_s))
    {
        // The order of these calls gives the receipts their numbers 1 to 5, which the tests rely
        // on. The last argument is the line count, and it also fixes the total: 3 lines make
        // 43.80, 2 make 31.00 and 1 makes 7.00.
        Record(journal, ShopReceipt(at(Day.addDays(-1), 18, 0), u"王五"_s, 1));
        Record(journal, ShopReceipt(at(Day, 9, 5), u"张三"_s, 3));
        Record(journal, ShopReceipt(at(Day, 10, 30), u"李四"_s, 2));
        Record(journal, ShopReceipt(at(Day, 14, 0), u"张三"_s, 1));
        Record(journal, ShopReceipt(at(Day.addDays(1), 8, 0), u"李四"_s, 4));
        // Belongs to receipt 3 and is the journal's first reprint, so it has id 1, the one
        // verifyWarnsOfTheProblem() deletes.
        RecordReprint(journal, 3, at(Day, 15, 0));
    }

    // Shows the window on the given day with actions that note their calls in this fixture. Needed
    // before any of the helpers below that look up a widget, since they go through `window`.
    JournalWindow &open(QDate day = Day)
    {
        JournalActions actions;
        // As the main window does: print, then record the reprint.
        actions.reprint = [this](qint64 number) {
            // Noted before the error can be thrown, so a test sees that the action was called even
            // when it fails.
            reprinted.append(number);
            if (reprintError)
                throw XpError(*reprintError);
            // The fixed time turns up in the reprint note that reprintCallsTheActionAndAddsNoRow()
            // expects.
            RecordReprint(journal, number, at(Day, 16, 45));
        };
        actions.printSummary = [this](QDate d) { summariesPrinted.append(d); };
        actions.merchantName = [] { return u"星光咖啡馆"_s; };
        window = std::make_unique<JournalWindow>(journal, actions);
        // Focus and key tests need an active window, so it is shown and activated, and activation
        // is waited for. The result of the wait is dropped, so a slow activation does not fail the
        // test here.
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        // The window starts on today's date; setting the picker makes it load the wanted day as a
        // change of date would.
        dayPicker()->setDate(day);
        return *window;
    }

    // Finds a widget by its object name. The names are thus part of what the tests rely on, and an
    // unknown name or a wrong type gives null.
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QDateEdit *dayPicker() const { return child<QDateEdit>("dayPicker"); }
    QTableView *table() const { return child<QTableView>("receiptTable"); }
    QPlainTextEdit *text() const { return child<QPlainTextEdit>("receiptText"); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }

    // Turns the text of the first column into numbers, which works for this till's receipts; a
    // text with a till prefix, such as 1-000007, would come out as 0.
    QList<qint64> numbersShown() const
    {
        QList<qint64> numbers;
        for (int row = 0; row < table()->model()->rowCount(); ++row)
            numbers.append(table()->model()->index(row, 0).data().toLongLong());
        return numbers;
    }
    // Empty unless exactly one row is selected. selectedRows() returns the indexes of column 0, so
    // the data is the receipt number.
    std::optional<qint64> selected() const
    {
        const QModelIndexList rows = table()->selectionModel()->selectedRows();
        if (rows.size() != 1)
            return std::nullopt;
        return rows.first().data().toLongLong();
    }
    // Clicks the middle of a cell with a real mouse event. visualRect() is in viewport
    // coordinates, so the viewport has to receive the click, and the row must be in sight.
    void clickRow(int row) const
    {
        const QRect cell = table()->visualRect(table()->model()->index(row, 2));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The text to compare with the view: carriage returns are taken out because the view shows
    // none. The number must exist in the journal, since the result is dereferenced unchecked.
    QString printedText(qint64 number) const
    {
        return journal.receipt(number)->record.printedText.remove(u'\r');
    }

    // Declared in the order they must go in reverse: the window before the journal.
    WatchingDesktop desktop;
    // Comes before `journal`, whose file lies in it, so it is built first and removed last.
    QTemporaryDir dir;
    Journal journal;
    std::unique_ptr<JournalWindow> window;
    QList<qint64> reprinted;
    QList<QDate> summariesPrinted;
    // When set, the reprint action throws this text and records nothing.
    std::optional<QString> reprintError;
};

class TestJournalWindow : public QObject
{
    Q_OBJECT

private:
    // Built anew for each data row, so changes to a journal never reach another test.
    std::unique_ptr<JournalWindowFixture> f;

private slots:
    void init()
    {
        f = std::make_unique<JournalWindowFixture>();
        QVERIFY(f->dir.isValid());
    }
    // An error shown during a test fails it here unless the test expected it and cleared the list.
    // Tests that provoke an error therefore end with `errors.clear()`.
    void cleanup()
    {
        if (f)
            QCOMPARE(f->desktop.errors, QStringList());
        f.reset();
    }

    void opensOnToday()
    {
        // Built directly, because open() would move the picker to the fixture day. The actions are
        // empty, so opening the window must not call any of them.
        JournalWindow window(f->journal, {});
        QCOMPARE(window.day(), QDate::currentDate());
        auto *picker = window.findChild<QDateEdit *>(u"dayPicker"_s);
        QCOMPARE(picker->date(), QDate::currentDate());
        QVERIFY(picker->calendarPopup());
        // Its label, in Chinese punctuation.
        QStringList labels;
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            // The buddy ties a label to its field, so this finds the picker's own label among all
            // those in the window.
            if (label->buddy() == picker)
                labels.append(label->text());
        }
        QCOMPARE(labels, QStringList{u"日期："_s});
    }

    void tableShowsTheDay()
    {
        f->open();
        const QTableView *table = f->table();
        QCOMPARE(table->model()->columnCount(), 6);
        QStringList headings;
        for (int column = 0; column < 6; ++column)
            headings.append(table->model()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headings, (QStringList{u"小票号"_s, u"时间"_s, u"开票员"_s, u"行数"_s, u"合计"_s,
                                        u"状态"_s}));
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(rowOf(table, 0),
                 (QStringList{u"2"_s, u"09:05:00"_s, u"张三"_s, u"3"_s, u"43.80"_s, QString()}));
        // Receipt 3 has a reprint on this day, yet its state cell stays empty and the reprint gets
        // no row.
        QCOMPARE(rowOf(table, 1),
                 (QStringList{u"3"_s, u"10:30:00"_s, u"李四"_s, u"2"_s, u"31.00"_s, QString()}));
        QCOMPARE(rowOf(table, 2),
                 (QStringList{u"4"_s, u"14:00:00"_s, u"张三"_s, u"1"_s, u"7.00"_s, QString()}));
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        // The newest receipt is selected and shown.
        QCOMPARE(f->selected(), 4);
        QCOMPARE(f->text()->toPlainText(), f->printedText(4));
        QVERIFY(f->button("reprintButton")->isEnabled());
    }

    void pickingADayReloads_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::addRow("the day before") << Day.addDays(-1) << QList<qint64>{1};
        QTest::addRow("the day after") << Day.addDays(1) << QList<qint64>{5};
        QTest::addRow("the fixture day again") << Day << QList<qint64>{2, 3, 4};
        QTest::addRow("a day without receipts") << Day.addDays(5) << QList<qint64>{};
    }
    void pickingADayReloads()
    {
        QFETCH(QDate, day);
        QFETCH(QList<qint64>, numbers);
        f->open(Day);
        // Through the calendar's keys, as a person picks it: the day field, then up or down.
        QDateEdit *picker = f->dayPicker();
        picker->setFocus();
        // Up and Down change the section that is current, so the day must be chosen or the keys
        // might step the month or year.
        picker->setCurrentSection(QDateTimeEdit::DaySection);
        // One key press for each day: -1 gives one Down, 5 gives five Up, and 0 presses nothing
        // and keeps the day open() loaded.
        const int steps = int(Day.daysTo(day));
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(picker, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(f->window->day(), day);
        QCOMPARE(f->numbersShown(), numbers);
        // On the way to Day + 5 the picker passes Day + 1, where receipt 5 gets selected. Its text
        // and the enabled button must be gone again on the empty day.
        if (numbers.isEmpty()) {
            QCOMPARE(f->selected(), std::nullopt);
            QCOMPARE(f->text()->toPlainText(), QString());
            QVERIFY(!f->button("reprintButton")->isEnabled());
        } else {
            QCOMPARE(f->selected(), numbers.last());
            QCOMPARE(f->text()->toPlainText(), f->printedText(numbers.last()));
            QVERIFY(f->button("reprintButton")->isEnabled());
        }
        // The export covers the day shown.
        QCOMPARE(f->child<QDateEdit>("exportFrom")->date(), day);
        QCOMPARE(f->child<QDateEdit>("exportTo")->date(), day);
    }

    void selectingARowShowsItsText_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("note");
        // A receipt that was never reprinted has an empty note.
        QTest::addRow("first") << 0 << qint64(2) << QString();
        QTest::addRow("reprinted once")
            << 1 << qint64(3) << u"已重印 1 次，最近一次 2024/05/17 15:00"_s;
    }
    void selectingARowShowsItsText()
    {
        QFETCH(int, row);
        QFETCH(qint64, number);
        QFETCH(QString, note);
        f->open();
        // open() selects the newest receipt, in row 2, so clicking row 0 or 1 is a real change of
        // selection.
        f->clickRow(row);
        QCOMPARE(f->selected(), number);
        const QString shown = f->text()->toPlainText();
        QCOMPARE(shown, f->printedText(number));
        QVERIFY(!shown.contains(u'\r'));
        QVERIFY(shown.startsWith(u"  星光咖啡馆\n \n\n"_s)); // the blank unit without its CR
        QCOMPARE(f->child<QLabel>("reprintNote")->text(), note);
    }

    // A receipt's logo and code show as pictures where they printed, never as the lines that
    // name them; a picture the journal lacks shows as its line.
    void picturesShowInTheirPlaces()
    {
        QImage logo(64, 16, QImage::Format_RGB32);
        logo.fill(Qt::black);
        const StoredPicture stored = StorePicture(logo);
        // No picture is stored under this name, which makes the second picture line the one that
        // cannot be resolved.
        const QString missing(64, u'e');
        ReceiptRecord receipt = ShopReceipt(at(Day, 17, 0), u"张三"_s, 1);
        receipt.printedText = PictureLine({PictureRole::Logo, stored.hash}) + u"星光咖啡馆\n"_s
                              + PictureLine({PictureRole::Code, missing}) + u"谢谢\n"_s;
        // Only the logo goes into the journal with the receipt.
        receipt.pictures = {JournalPicture{stored.hash, stored.png}};
        const qint64 number = Record(f->journal, receipt);
        f->open();
        f->clickRow(int(f->numbersShown().indexOf(number)));
        QCOMPARE(f->selected(), number);
        const QStringList lines = f->text()->toPlainText().split(u'\n');
        // Qt represents an embedded object in plain text as this single character, so the logo
        // takes up one line of its own.
        QCOMPARE(lines.value(0), QString(QChar::ObjectReplacementCharacter));
        QCOMPARE(lines.value(1), u"星光咖啡馆"_s);
        // PictureLine() ends with a line break, which split() has already taken out of the shown
        // lines.
        QCOMPARE(lines.value(2), PictureLine({PictureRole::Code, missing}).chopped(1));
        QCOMPARE(lines.value(3), u"谢谢"_s);
        // The logo's block holds the picture at the view's scale, as wide as its columns.
        const QTextBlock block = f->text()->document()->firstBlock();
        // The format of the first piece of text in the block tells what is drawn there. A type
        // above UserObject is a custom object, not one of Qt's built-in ones such as an image.
        const QTextCharFormat format = block.begin().fragment().charFormat();
        QVERIFY(format.objectType() > QTextFormat::UserObject);
    }

    void textViewIsAReceiptView()
    {
        f->open();
        const QPlainTextEdit *text = f->text();
        QVERIFY(text->isReadOnly());
        QCOMPARE(text->font().family(), u"WenQuanYi Zen Hei Mono"_s);
        QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
        // 48 columns of receipt paper fit beside the scroll bar.
        const int columns = text->fontMetrics().horizontalAdvance(QString(48, u'0'));
        QVERIFY2(text->viewport()->width() >= columns,
                 qPrintable(u"%1 < %2"_s.arg(text->viewport()->width()).arg(columns)));
    }

    void reprintCallsTheActionAndAddsNoRow()
    {
        f->open();
        // Row 0 holds receipt 2, not the newest. If the reload fell back to its default selection,
        // receipt 4 would be selected and the check below would fail.
        f->clickRow(0);
        QTest::mouseClick(f->button("reprintButton"), Qt::LeftButton);
        QCOMPARE(f->reprinted, QList<qint64>{2});
        // Read again: the reprint is no new row, the same receipt stays selected.
        QCOMPARE(f->numbersShown(), (QList<qint64>{2, 3, 4}));
        QCOMPARE(f->selected(), 2);
        QCOMPARE(f->child<QLabel>("reprintNote")->text(),
                 u"已重印 1 次，最近一次 2024/05/17 16:45"_s);
    }

    void reprintErrorIsShown()
    {
        f->open();
        // The action throws this before it records anything. No row was clicked, so the reprint is
        // asked for receipt 4, the one selected on opening.
        f->reprintError = u"打印机未就绪"_s;
        QTest::mouseClick(f->button("reprintButton"), Qt::LeftButton);
        QCOMPARE(f->reprinted, QList<qint64>{4});
        QCOMPARE(f->desktop.errors, QStringList{StandardErrorText(u"打印机未就绪"_s)});
        // Expected here, so it is removed before cleanup() checks for stray errors.
        f->desktop.errors.clear();
        QCOMPARE(f->numbersShown(), (QList<qint64>{2, 3, 4}));
    }

    void summary_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QList<QDate>>("printed");
        QTest::addRow("yes prints") << true << QList<QDate>{Day};
        QTest::addRow("no does not") << false << QList<QDate>{};
    }
    void summary()
    {
        QFETCH(bool, answer);
        QFETCH(QList<QDate>, printed);
        f->open();
        f->desktop.answers = {answer};
        QString shownWhenAsked;
        // Catches the text while the question is open, which shows that the summary appears before
        // the answer and can be read to decide.
        f->desktop.onAsk = [&] { shownWhenAsked = f->text()->toPlainText(); };
        QTest::mouseClick(f->button("summaryButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.asked, QStringList{u"是否打印日结单？"_s});
        QCOMPARE(f->summariesPrinted, printed);
        // The summary stays on screen whichever answer is given.
        QCOMPARE(f->text()->toPlainText(), shownWhenAsked);
        // The day's three receipts, the reprint not counted, by operator in order of their
        // first receipt.
        QCOMPARE(shownWhenAsked, u"星光咖啡馆\n"_s
                                 u"日结 2024/05/17\n"_s
                                 u"******************************************\n"_s
                                 u"小票数: 3\n"_s
                                 u"合计: 81.80\n"_s
                                 u"张三                       2         50.80\n"_s
                                 u"李四                       1         31.00\n"_s
                                 u"******************************************\n"_s
                                 u"合计大写:捌拾壹元捌角整\n"_s);
        // A summary is no receipt, so nothing may stay selected and there is nothing to reprint.
        QCOMPARE(f->selected(), std::nullopt);
        QVERIFY(!f->button("reprintButton")->isEnabled());
    }

    void summaryOfAnEmptyDay()
    {
        // No receipt lies on this day, but its summary can still be shown and printed, with zero
        // totals.
        f->open(Day.addDays(9));
        f->desktop.answers = {true};
        QVERIFY(f->button("summaryButton")->isEnabled());
        QTest::mouseClick(f->button("summaryButton"), Qt::LeftButton);
        QVERIFY(f->text()->toPlainText().contains(u"小票数: 0\n合计: 0.00\n"_s));
        QVERIFY(f->text()->toPlainText().endsWith(u"合计大写:零元整\n"_s));
        QCOMPARE(f->summariesPrinted, QList<QDate>{Day.addDays(9)});
    }

    void exportCsv_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("suggested");
        // When both ends are the same day the suggested name has one date; otherwise it has both,
        // the first day first.
        QTest::addRow("the day shown") << Day << Day << u"小票记录-20240517.csv"_s;
        QTest::addRow("three days")
            << Day.addDays(-1) << Day.addDays(1) << u"小票记录-20240516-20240518.csv"_s;
    }
    void exportCsv()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, suggested);
        f->open();
        f->child<QDateEdit>("exportFrom")->setDate(from);
        f->child<QDateEdit>("exportTo")->setDate(to);
        const QString path = f->dir.filePath(u"导出.csv"_s);
        f->desktop.saveFile = path;
        QTest::mouseClick(f->button("exportButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.suggestedSaveNames, QStringList{suggested});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The file must match the journal's own export byte for byte, so no line ending or
        // encoding may change on the way to disk.
        QCOMPARE(written, f->journal.exportCsv(from, to));
        // Where it went is said.
        QCOMPARE(f->desktop.infos, QStringList{u"Exported to "_s + path + u"."_s});
        // This operator has just receipt 1, from the day before. The name must be there when the
        // range starts before Day and absent otherwise, which proves that the range chosen is
        // used.
        QVERIFY(written.contains(",\xE7\x8E\x8B\xE4\xBA\x94,") == (from < Day)); // 王五
    }

    // Days without receipts write no file, and no file is asked for.
    void exportOfDaysWithoutReceipts()
    {
        f->open();
        f->child<QDateEdit>("exportFrom")->setDate(Day.addDays(3));
        f->child<QDateEdit>("exportTo")->setDate(Day.addDays(3));
        const QString path = f->dir.filePath(u"导出.csv"_s);
        // A file name is ready, so if the window did ask for one, the attempt would show in
        // `suggestedSaveNames`.
        f->desktop.saveFile = path;
        QTest::mouseClick(f->button("exportButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.errors, QStringList{u"There are no receipts on 2024/05/20."_s});
        f->desktop.errors.clear();
        QVERIFY(f->desktop.suggestedSaveNames.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void exportCancelledWritesNothing()
    {
        f->open();
        // No file name stands for a cancelled dialog.
        f->desktop.saveFile = std::nullopt;
        // Listing the whole folder also catches a file left under some other name.
        const QStringList before
            = QDir(f->dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QTest::mouseClick(f->button("exportButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.suggestedSaveNames.size(), 1);
        QCOMPARE(QDir(f->dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void exportToAFolderThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addRow("missing folder") << false;
        QTest::addRow("read-only folder") << true;
    }
    void exportToAFolderThatCannotBeWritten()
    {
        QFETCH(bool, readOnly);
        f->open();
        // Created only for the read-only row; in the other row the missing folder itself is the
        // obstacle.
        const QString folder = f->dir.filePath(u"out"_s);
        if (readOnly)
            QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/小票记录.csv"_s;
        // Declared outside the branch so that it lives through the export, and still goes before
        // cleanup() removes the temporary folder.
        std::optional<ReadOnlyFolder> locked;
        if (readOnly) {
            locked.emplace(folder);
            // Where the folder cannot be made read-only the row proves nothing, so it is skipped
            // with the reason.
            if (!locked->ok())
                QSKIP(qPrintable(locked->why()));
        }
        f->desktop.saveFile = path;
        QTest::mouseClick(f->button("exportButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.errors, QStringList{u"Unable to write to "_s + path + u"."_s});
        f->desktop.errors.clear();
        QVERIFY(!QFile::exists(path));
    }

    void exportNeedsARange()
    {
        f->open();
        QPushButton *exportButton = f->button("exportButton");
        QVERIFY(exportButton->isEnabled());
        // The start is now 18 May and the end still 17 May, an empty range that must disable the
        // button. Moving the end to 18 May makes a valid range of one day.
        f->child<QDateEdit>("exportFrom")->setDate(Day.addDays(1));
        QVERIFY(!exportButton->isEnabled());
        f->child<QDateEdit>("exportTo")->setDate(Day.addDays(1));
        QVERIFY(exportButton->isEnabled());
    }

    // The check of an untouched journal counts its records and says what they are: the five
    // receipts and the reprint.
    void verifyReportsIntact()
    {
        f->open();
        QCOMPARE(f->button("verifyButton")->text(), u"Verify records"_s);
        QTest::mouseClick(f->button("verifyButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.infos,
                 QStringList{u"All 6 records are intact: 5 receipts and 1 reprints."_s});
        QCOMPARE(f->desktop.warnings, QStringList());
        // The progress dialog must be gone from the window once the result is shown.
        QCOMPARE(f->window->findChild<QProgressDialog *>(), nullptr);
        // The window's journal records on after the check.
        RecordReprint(f->journal, 2, at(Day, 17, 0));
        QTest::mouseClick(f->button("verifyButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.infos.last(),
                 u"All 7 records are intact: 5 receipts and 2 reprints."_s);
    }

    // A journal changed outside the program: the first problem as a warning, the window as it
    // was.
    void verifyWarnsOfTheProblem_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("warning");
        QTest::addRow("receipt's text edited")
            << QStringList{u"UPDATE receipts SET printed_text = 'x' WHERE number = 3"_s}
            << u"Receipt 3 was changed after it was recorded."_s;
        QTest::addRow("reprint deleted") << QStringList{u"DELETE FROM reprints WHERE id = 1"_s}
                                         << u"A reprint (id 1) is missing from the receipt "
                                            u"journal."_s;
        // 6 is the next free number and the total agrees with its fen, so neither a gap nor a
        // wrong sum gives the row away; the check must still find it.
        QTest::addRow("receipt added by hand")
            << QStringList{u"INSERT INTO receipts (number, day, time, queue, operator, merchant, "
                           u"total, total_fen, line_count, printed_text) VALUES (6, '2024-05-17', "
                           u"'18:00:00', 'PDF', '张三', '星光咖啡馆', '1.00', 100, 0, '')"_s}
            << u"Receipt 6 was added to the receipt journal outside this program."_s;
    }
    void verifyWarnsOfTheProblem()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, warning);
        f->open();
        // Done after the window has loaded the day, so the rows compared below must be the ones it
        // already showed.
        QVERIFY(alterFile(f->journal.path(), sql));
        QTest::mouseClick(f->button("verifyButton"), Qt::LeftButton);
        QCOMPARE(f->desktop.warnings, QStringList{warning});
        QCOMPARE(f->desktop.infos, QStringList());
        // Receipt 6 lies on this day in the last case, so a reload would show it; the check alone
        // must not refresh the table.
        QCOMPARE(f->numbersShown(), (QList<qint64>{2, 3, 4}));
        QVERIFY(f->window->isVisible());
    }

    void tabOrder()
    {
        f->open();
        // The day picker stands at both ends, so the loop also proves that Tab goes round to the
        // start after the close button.
        const QStringList expected{u"dayPicker"_s,     u"receiptTable"_s,  u"receiptText"_s,
                                   u"reprintButton"_s, u"summaryButton"_s, u"exportFrom"_s,
                                   u"exportTo"_s,      u"exportButton"_s,  u"verifyButton"_s,
                                   u"closeButton"_s,   u"dayPicker"_s};
        f->dayPicker()->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            // A table view by default uses Tab to move between cells, so a single press must be
            // enough to leave it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // A date box's line edit has the focus on behalf of its box.
            while (focus && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            visited.append(focus ? focus->objectName() : QString());
        }
        QCOMPARE(visited, expected);
    }

    // Enter clicks only the focused button: in the date box or the table it prints nothing.
    void enterKey_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QList<qint64>>("reprinted");
        QTest::addRow("day picker") << u"dayPicker"_s << QList<qint64>{};
        QTest::addRow("table") << u"receiptTable"_s << QList<qint64>{};
        // Receipt 4 is selected on opening, so Enter on the focused button reprints that one.
        QTest::addRow("reprint button") << u"reprintButton"_s << QList<qint64>{4};
    }
    void enterKey()
    {
        QFETCH(QString, focus);
        QFETCH(QList<qint64>, reprinted);
        f->open();
        auto *target = f->window->findChild<QWidget *>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(f->reprinted, reprinted);
        QVERIFY(f->window->isVisible());
        // No question means that Enter did not set off the summary button from another widget
        // either.
        QCOMPARE(f->desktop.asked, QStringList());
    }

    void closes_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addRow("Escape") << true;
        QTest::addRow("关闭") << false;
    }
    void closes()
    {
        QFETCH(bool, escape);
        f->open();
        QCOMPARE(f->button("closeButton")->text(), u"关闭"_s);
        if (escape)
            QTest::keyClick(f->table(), Qt::Key_Escape);
        else
            QTest::mouseClick(f->button("closeButton"), Qt::LeftButton);
        QVERIFY(!f->window->isVisible());
    }
};

// Widgets, focus and key events need a full QApplication, unlike a test of a bare model.
QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
