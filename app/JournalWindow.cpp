/*
 * Shows one day of the receipt journal and runs the commands on it. A new date leads to loadDay,
 * which fills the table model, picks a row and ends in showSelected; a changed selection leads to
 * showSelected as well, so the text, the reprint note and the buttons follow the table. Handlers
 * that read the journal or print run inside RunGuarded, so they may simply throw. Printing goes
 * out through the callbacks in m_actions, while the export reads through the window's own journal
 * and the verification through a second connection on a worker thread.
 */
#include "JournalWindow.h"

#include "app/Desktop.h"
#include "base/Error.h"
#include "platform/DatePicker.h"
#include "platform/KeyboardHabits.h"
#include "platform/ReceiptView.h"
#include "printing/Printing.h"
#include "receipt/ReceiptPicture.h"
#include "receipt/Receipt.h"

#include <QBoxLayout>
#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlQueryModel>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the window shows and says, through tr().
constexpr const char *WindowTitle = QT_TRANSLATE_NOOP("JournalWindow", "小票记录");
constexpr const char *DayLabel = QT_TRANSLATE_NOOP("JournalWindow", "日期:");
constexpr const char *ReprintButton = QT_TRANSLATE_NOOP("JournalWindow", "重打");
constexpr const char *SummaryButton = QT_TRANSLATE_NOOP("JournalWindow", "日结");
constexpr const char *FromLabel = QT_TRANSLATE_NOOP("JournalWindow", "从");
constexpr const char *ToLabel = QT_TRANSLATE_NOOP("JournalWindow", "到");
constexpr const char *ExportButton = QT_TRANSLATE_NOOP("JournalWindow", "导出 CSV");
constexpr const char *CloseButton = QT_TRANSLATE_NOOP("JournalWindow", "关闭");
constexpr const char *NoReceiptsNote = QT_TRANSLATE_NOOP("JournalWindow", "这一天没有小票");
constexpr const char *SelectReceiptNote = QT_TRANSLATE_NOOP("JournalWindow", "请选择一张小票");
// %1 is the number of reprints, %2 and %3 the date and time of the latest; a translation may
// reorder them but needs all three.
constexpr const char *ReprintNote
    = QT_TRANSLATE_NOOP("JournalWindow", "已重印 %1 次，最近一次 %2 %3");
constexpr const char *SummaryQuestion = QT_TRANSLATE_NOOP("JournalWindow", "是否打印日结单？");
constexpr const char *ExportFileName = QT_TRANSLATE_NOOP("JournalWindow", "小票记录-%1.csv");
constexpr const char *VerifyButton = QT_TRANSLATE_NOOP("JournalWindow", "Verify records");
constexpr const char *VerifyingNote
    = QT_TRANSLATE_NOOP("JournalWindow", "Verifying the receipt journal...");
constexpr const char *CancelButton = QT_TRANSLATE_NOOP("JournalWindow", "Cancel");
// With the number of records checked (%n).
constexpr const char *IntactNote
    = QT_TRANSLATE_N_NOOP("JournalWindow", "All %n records are intact.");

constexpr QStringView DateFormat = u"yyyy/MM/dd";
// Without separators, because a slash in a file name would be taken for a folder.
constexpr QStringView FileDateFormat = u"yyyyMMdd";
// Pixels added to a column's contents.
constexpr int ColumnAir = 16;

// The headings of the day's columns, in the order of Journal::DayColumn.
constexpr const char *ColumnHeadings[]
    = {QT_TRANSLATE_NOOP("JournalWindow", "小票号"), QT_TRANSLATE_NOOP("JournalWindow", "时间"),
       QT_TRANSLATE_NOOP("JournalWindow", "开票员"), QT_TRANSLATE_NOOP("JournalWindow", "行数"),
       QT_TRANSLATE_NOOP("JournalWindow", "合计"),   QT_TRANSLATE_NOOP("JournalWindow", "状态")};
// headerData indexes the headings by column number, so a column added to the journal's day query
// needs its heading here, and StateColumn has to stay the last one.
static_assert(std::size(ColumnHeadings) == Journal::StateColumn + 1);

// The marks of the state column: a printed receipt needs none.
constexpr const char *SendingMark = QT_TRANSLATE_NOOP("JournalWindow", "发送中");
constexpr const char *UnconfirmedMark = QT_TRANSLATE_NOOP("JournalWindow", "未确认");

// The day's receipts under the window's headings, figures right-aligned.
class DayModel final : public QSqlQueryModel
{
public:
    using QSqlQueryModel::QSqlQueryModel;

    // Translated at each call under the context "JournalWindow", where the headings are
    // registered; this class has no Q_OBJECT, so its own tr() would look under the base class's
    // name.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(std::size(ColumnHeadings)))
            return QCoreApplication::translate("JournalWindow", ColumnHeadings[section]);
        return QSqlQueryModel::headerData(section, orientation, role);
    }

    // The view asks once per cell and role. Only the alignment and the state column are decided
    // here; the rest is the query's own data.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole) {
            switch (index.column()) {
            case Journal::NumberColumn:
            case Journal::LineCountColumn:
            case Journal::TotalColumn:
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
        // The query delivers the state as a word. "printed" gives neither text nor colour,
        // "sending" gives its mark in red, and another word gives the unconfirmed mark in red. The
        // word is read through the base class, since this override would return the mark.
        if (index.column() == Journal::StateColumn
            && (role == Qt::DisplayRole || role == Qt::ForegroundRole)) {
            const QString word = QSqlQueryModel::data(index, Qt::DisplayRole).toString();
            if (word == u"printed")
                return QVariant();
            if (role == Qt::ForegroundRole)
                return QColor(Qt::red);
            return QCoreApplication::translate("JournalWindow",
                                               word == u"sending" ? SendingMark : UnconfirmedMark);
        }
        return QSqlQueryModel::data(index, role);
    }
};

// The parent owns the box. The object name lets it be found with findChild.
QDateEdit *dateBox(QWidget *parent, const char *name)
{
    auto *box = new DatePicker(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(DateFormat.toString());
    return box;
}

QPushButton *button(const QString &text, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter clicks the focused button only: Enter in a date box or the list prints nothing.
    b->setAutoDefault(false);
    ClickOnEnter(b);
    return b;
}

} // namespace

// Copies the figures as they are: amounts stay whole fen (100 to the yuan), and the operators keep
// the order of the summary.
DaySummaryInput DaySummaryFor(const DaySummary &summary, QDate day, const QString &merchantName)
{
    DaySummaryInput input;
    input.margins = {u"0"_s, u"0"_s, u"0"_s};
    input.merchantName = merchantName;
    input.day = day;
    input.receipts = summary.receipts;
    input.totalFen = summary.totalFen;
    for (const OperatorTotal &op : summary.operators)
        input.operators.append({op.operatorName, op.receipts, op.totalFen});
    return input;
}

JournalWindow::JournalWindow(Journal &journal, JournalActions actions, QWidget *parent)
    : QDialog(parent)
    , m_journal(journal)
    , m_actions(std::move(actions))
{
    // The order of the steps matters: the layout places widgets that must exist, the connections
    // need the selection model that setModel creates, and the first load comes last so that its
    // selection already reaches showSelected.
    setWindowTitle(tr(WindowTitle));
    createWidgets();
    layOutWidgets();
    connectWidgets();
    loadFirstDay();
}

void JournalWindow::createWidgets()
{
    m_model = new DayModel(this);
    m_dayPicker = dateBox(this, "dayPicker");
    m_table = new QTableView(this);
    m_text = new ReceiptView(this);
    m_reprintNote = new QLabel(this);
    m_reprintButton = button(tr(ReprintButton), this, "reprintButton");
    m_summaryButton = button(tr(SummaryButton), this, "summaryButton");
    m_exportFrom = dateBox(this, "exportFrom");
    m_exportTo = dateBox(this, "exportTo");
    m_exportButton = button(tr(ExportButton), this, "exportButton");
    m_verifyButton = button(tr(VerifyButton), this, "verifyButton");
    m_closeButton = button(tr(CloseButton), this, "closeButton");

    m_table->setObjectName(u"receiptTable"_s);
    // Setting a model gives the table a new selection model, so this has to come before
    // connectWidgets connects to it; setting another model later would lose that connection.
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next widget instead of walking through its cells.
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setHighlightSections(false);
    // The text height plus 8 pixels: a font 17 pixels high gives rows of 25.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);

    m_text->setObjectName(u"receiptText"_s);
    // Tab moves the focus on from the text as well.
    m_text->setTabChangesFocus(true);
    // As wide as a receipt of 80 mm paper, however tall the window.
    m_text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_reprintNote->setObjectName(u"reprintNote"_s);

    // Today, and the export covering it; set before the date boxes are connected.
    m_dayPicker->setDate(QDate::currentDate());
    // Copied from the day box instead of asking the clock again, so the three dates agree even if
    // midnight passes here.
    m_exportFrom->setDate(m_dayPicker->date());
    m_exportTo->setDate(m_dayPicker->date());
}

void JournalWindow::layOutWidgets()
{
    auto *dayLabel = new QLabel(tr(DayLabel), this);
    dayLabel->setBuddy(m_dayPicker);
    auto *top = new QHBoxLayout;
    top->addWidget(dayLabel);
    top->addWidget(m_dayPicker);
    top->addStretch();
    top->addWidget(m_reprintNote);

    auto *middle = new QHBoxLayout;
    // The table takes the spare width; the receipt text beside it keeps its fixed one.
    middle->addWidget(m_table, 1);
    middle->addWidget(m_text);

    auto *fromLabel = new QLabel(tr(FromLabel), this);
    fromLabel->setBuddy(m_exportFrom);
    auto *toLabel = new QLabel(tr(ToLabel), this);
    toLabel->setBuddy(m_exportTo);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_reprintButton);
    bottom->addWidget(m_summaryButton);
    bottom->addSpacing(24);
    bottom->addWidget(fromLabel);
    bottom->addWidget(m_exportFrom);
    bottom->addWidget(toLabel);
    bottom->addWidget(m_exportTo);
    bottom->addWidget(m_exportButton);
    bottom->addSpacing(24);
    bottom->addWidget(m_verifyButton);
    bottom->addStretch();
    bottom->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Only this row grows with the window's height.
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // Each call puts its second widget right after its first, so the calls must run along the
    // chain; a new widget needs a link on both sides.
    setTabOrder(m_dayPicker, m_table);
    setTabOrder(m_table, m_text);
    setTabOrder(m_text, m_reprintButton);
    setTabOrder(m_reprintButton, m_summaryButton);
    setTabOrder(m_summaryButton, m_exportFrom);
    setTabOrder(m_exportFrom, m_exportTo);
    setTabOrder(m_exportTo, m_exportButton);
    setTabOrder(m_exportButton, m_verifyButton);
    setTabOrder(m_verifyButton, m_closeButton);
}

void JournalWindow::connectWidgets()
{
    // Wraps a member function as a slot that runs inside RunGuarded, because an exception must not
    // escape from a slot into Qt's event loop. The handler is captured by value, as the slot
    // outlives this function.
    auto guard = [this](void (JournalWindow::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(m_dayPicker, &QDateEdit::dateChanged, this, [this](QDate day) {
        // The export covers the shown day until another range is chosen.
        m_exportFrom->setDate(day);
        // The two boxes change one after the other, so the range can be reversed for a moment:
        // going from the 5th to the 7th it reads 7th to 5th, and updateButtons turns the export
        // off until this line sets the end.
        m_exportTo->setDate(day);
        RunGuarded([this] { loadDay(std::nullopt); });
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guard(&JournalWindow::showSelected));
    // Connected without the guard: updateButtons only reads widgets and never the journal.
    connect(m_exportFrom, &QDateEdit::dateChanged, this, &JournalWindow::updateButtons);
    connect(m_exportTo, &QDateEdit::dateChanged, this, &JournalWindow::updateButtons);
    connect(m_reprintButton, &QPushButton::clicked, this, guard(&JournalWindow::reprintClicked));
    connect(m_summaryButton, &QPushButton::clicked, this, guard(&JournalWindow::summaryClicked));
    connect(m_exportButton, &QPushButton::clicked, this, guard(&JournalWindow::exportClicked));
    connect(m_verifyButton, &QPushButton::clicked, this, guard(&JournalWindow::verifyClicked));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// The day the window opens on, its newest receipt selected.
void JournalWindow::loadFirstDay()
{
    // No signal leads here, so the guard is applied by hand; a journal that cannot be read then
    // leaves the window open after the error box.
    RunGuarded([this] { loadDay(std::nullopt); });
    m_table->setFocus(Qt::OtherFocusReason);
    // At least 880 by 640, each side taken separately: a hint of 900 by 500 gives 900 by 640.
    resize(sizeHint().expandedTo(QSize(880, 640)));
}

// Frees that query here, before the base class destroys the model with the other children.
JournalWindow::~JournalWindow()
{
    // The model holds a query on the journal's connection.
    m_model->clear();
}

QDate JournalWindow::day() const
{
    return m_dayPicker->date();
}

// Loading is left to the dateChanged handler, which also moves the export range. Setting the day
// already shown changes nothing and reads nothing; refresh() is for that.
void JournalWindow::setDay(QDate day)
{
    m_dayPicker->setDate(day);
}

// Runs outside the guard, so a failed read throws to the caller.
void JournalWindow::refresh()
{
    loadDay(selectedNumber());
}

// Reads the shown day into the table and selects the receipt numbered `select`, or the newest when
// there is none or the day does not hold it.
void JournalWindow::loadDay(std::optional<qint64> select)
{
    try {
        m_journal.loadDay(*m_model, day());
    } catch (...) {
        // The panel and buttons are brought in line with what the model holds now, then the error
        // goes on to the caller.
        showSelected();
        throw;
    }
    // The rows run from oldest to newest; an empty day gives -1 and selects nothing. Where a
    // driver cannot tell a query's size, the model counts only the rows fetched so far, so this is
    // the newest only if they have all been fetched.
    int row = m_model->rowCount() - 1; // the newest
    if (select) {
        // With receipts 41, 42 and 43, asking for 42 gives row 1; asking for 50 finds nothing and
        // leaves row 2.
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_model->index(r, Journal::NumberColumn).data().toLongLong() == *select)
                row = r;
        }
    }
    fitColumns();
    if (row >= 0) {
        m_table->selectRow(row);
        m_table->scrollTo(m_model->index(row, 0));
    }
    // Called directly because an empty day selects no row, and a model reset clears the selection
    // without a signal; the old receipt's text would otherwise stay on view.
    showSelected();
}

// Figures as wide as they need with some air; the operator's name takes the rest.
void JournalWindow::fitColumns()
{
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (column == Journal::OperatorColumn) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        // A width can be set by code only on a section that is not stretched. The user may drag
        // these columns, until the next load fits them again.
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        m_table->resizeColumnToContents(column);
        // Measured afresh each time, so the air does not add up: contents of 40 pixels give 56 on
        // each load.
        m_table->setColumnWidth(column, m_table->columnWidth(column) + ColumnAir);
    }
}

// Single selection means one row at most. Empty when no receipt is selected, as on a day without
// receipts or beside a day summary.
std::optional<qint64> JournalWindow::selectedNumber() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows(Journal::NumberColumn);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.constFirst().data().toLongLong();
}

void JournalWindow::showSelected()
{
    // The buttons and the note are reset before the journal is read, so a failing read does not
    // leave the previous receipt's note standing.
    updateButtons();
    m_reprintNote->clear();
    const std::optional<qint64> number = selectedNumber();
    // A placeholder shows only while the view is empty, so it is kept current whether or not a
    // receipt follows.
    m_text->setPlaceholderText(m_model->rowCount() == 0 ? tr(NoReceiptsNote)
                                                        : tr(SelectReceiptNote));
    if (!number) {
        m_text->clear();
        return;
    }
    const std::optional<StoredReceipt> stored = m_journal.receipt(*number);
    // A number the journal no longer finds gives an empty text instead of an error.
    const QString text = stored ? stored->record.printedText : QString();
    // The pictures are rendered for the paper width that matches the view's columns, and the view
    // gets the same figure.
    const int dots = PaperDotsForColumns(m_text->columns());
    m_text->setReceipt(text, printedPictures(text, dots), dots);
    const QList<ReprintRecord> reprints = m_journal.reprints(*number);
    if (!reprints.isEmpty()) {
        // Takes the journal's list of reprints to run from oldest to newest.
        const QDateTime last = reprints.constLast().printedAt;
        // The first arg() fills %1; the second fills %2 and %3 in one pass, so a per cent sign in
        // the date could not be taken for a place marker.
        m_reprintNote->setText(
            tr(ReprintNote)
                .arg(reprints.size())
                .arg(FormatInvoiceDate(last.date()), last.time().toString(u"HH:mm"_s)));
    }
}

// The pictures a stored receipt printed, as a receipt printer prints them on `dots`; one the
// journal lacks, or a code too fine for this paper, shows as its line.
QHash<QString, QImage> JournalWindow::printedPictures(const QString &text, int dots) const
{
    const ReceiptPictures stored = StoredPictures(m_journal, text);
    QHash<QString, QImage> printed;
    for (const PictureRef &ref : PicturesNamed(text)) {
        if (!stored.contains(ref.hash))
            continue;
        // Only XpError is passed over, so one bad picture does not hide the receipt; another kind
        // of exception still reaches the guard.
        try {
            printed.insert(ref.hash, PrintedPicture(stored.value(ref.hash), ref.role, dots));
        } catch (const XpError &) {
            // Left out: its line shows instead.
        }
    }
    return printed;
}

void JournalWindow::updateButtons()
{
    m_reprintButton->setEnabled(selectedNumber().has_value());
    // A range of one day is allowed; only a start after the end turns the export off.
    m_exportButton->setEnabled(m_exportFrom->date() <= m_exportTo->date());
}

void JournalWindow::reprintClicked()
{
    const std::optional<qint64> number = selectedNumber();
    // The button is off without a selection, but the callback may have been left empty.
    if (!number || !m_actions.reprint)
        return;
    m_actions.reprint(*number);
    // Reloads with the same receipt selected, so that its note counts the new reprint. If the
    // callback throws, this is skipped and the guard reports the error.
    loadDay(number);
}

void JournalWindow::summaryClicked()
{
    const QDate shown = day();
    const QString merchant = m_actions.merchantName ? m_actions.merchantName() : QString();
    const QString text
        = ComposeDaySummary(DaySummaryFor(m_journal.summary(shown), shown, merchant));
    // The view shows the summary alone: no receipt stays selected beside it.
    m_table->clearSelection();
    // Must follow clearSelection: that fires showSelected, which empties the view and would wipe
    // the summary. The carriage returns go because the line feeds alone break the lines here.
    m_text->setPlainText(QString(text).remove(u'\r'));
    // Only the day is passed on: the main window reads the figures again and composes the paper
    // with its own margins.
    if (AskYesNo(tr(SummaryQuestion)) && m_actions.printSummary)
        m_actions.printSummary(shown);
}

void JournalWindow::exportClicked()
{
    const QDate from = m_exportFrom->date();
    const QDate to = m_exportTo->date();
    // Days without receipts say so before a file is chosen.
    const QByteArray csv = m_journal.exportCsv(from, to);
    // One day gives yyyyMMdd alone, a longer range yyyyMMdd-yyyyMMdd.
    QString dates = from.toString(FileDateFormat);
    if (to != from)
        dates += u'-' + to.toString(FileDateFormat);
    const std::optional<QString> path
        = CurrentDesktop().chooseSaveFile(tr(ExportFileName).arg(dates));
    if (!path)
        return;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open, a short write or a full disk leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        throw XpError(UnableToWriteText(*path));
}

// A check reads the whole journal, tens of seconds for a million receipts. It runs on a thread
// with a journal connection of its own, reading one snapshot of the file: the window keeps
// painting, and its own connection, which the main window records prints through, never has
// a read open across events. The progress dialog polls the thread's figures; Cancel stops it.
void JournalWindow::verifyClicked()
{
    // A range of 0 to 0 shows a busy bar until the thread reports a total.
    QProgressDialog progress(tr(VerifyingNote), tr(CancelButton), 0, 0, this);
    progress.setObjectName(u"verifyProgress"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The dialog would otherwise hide or reset itself on reaching its maximum, while the thread
    // may still be at work.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    // The worker uses these locals by reference, so this function must not return before the
    // thread has ended. The three atomics are shared while both sides run; `check` and `failure`
    // are written by the worker and read only after wait(), so they need no lock.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> cancelled{false};
    std::optional<ChainCheck> check;
    std::exception_ptr failure;
    const QString path = m_journal.path();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // An exception leaving a thread's function would end the program, so it is carried over to
        // the window's thread.
        try {
            // Opened inside the thread because a Qt SQL connection may be used only in the thread
            // that created it.
            const Journal own(path);
            check = own.verifyChain([&](qint64 d, qint64 t) {
                done = d;
                total = t;
                // Returning false asks the check to stop; it learns of a cancel at its next
                // report.
                return !cancelled.load();
            });
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QEventLoop loop;
    // Connected before the thread starts. The signal comes from another thread and is queued, so
    // even a check that ends at once stops the loop after exec() has begun.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // Only raises the flag; the loop runs on until the thread has noticed it and finished.
    connect(&progress, &QProgressDialog::canceled, &loop, [&] { cancelled = true; });
    QTimer poll;
    poll.setInterval(100);
    connect(&poll, &QTimer::timeout, &progress, [&] {
        // The dialog counts in int; a journal's events fit, the range is kept safe anyway.
        const qint64 all = total.load();
        if (all <= 0)
            return;
        // A total of 1,000,000 gives scale 1 and is shown as it is; 5,000,000,000 gives 2 + 1 = 3
        // and a maximum of 1,666,666,666, which fits an int.
        const int scale = int(all / std::numeric_limits<int>::max() + 1);
        progress.setMaximum(int(all / scale));
        progress.setValue(int(done.load() / scale));
    });
    progress.show();
    poll.start();
    worker->start();
    loop.exec();
    // finished is emitted shortly before the thread is really over, and a QThread must not be
    // deleted while running; waiting also makes its results ready to read.
    worker->wait();
    poll.stop();
    progress.close();

    if (failure)
        std::rethrow_exception(failure);
    // A cancelled check ends without a message.
    if (!check || check->stopped)
        return;
    // The plural form of tr() takes an int, so the count is capped at the largest one.
    if (check->intact)
        ShowInfo(tr(IntactNote, nullptr,
                    int(std::min<qint64>(check->records, std::numeric_limits<int>::max()))));
    else
        ShowWarning(check->problem);
}
