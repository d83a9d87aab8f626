#include "JournalWindow.h"

#include "commands/BookWork.h"
#include "commands/DayTableModel.h"
#include "base/Error.h"
#include "platform/DatePicker.h"
#include "platform/Desktop.h"
#include "platform/KeyboardHabits.h"
#include "platform/ReceiptView.h"
#include "receipt/Receipt.h"
#include "receipt/ReceiptPicture.h"
#include "shop/ShopBook.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTableView>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the window shows and says, through tr().
constexpr const char *WindowTitle = QT_TRANSLATE_NOOP("JournalWindow", "小票记录");
constexpr const char *DayLabel = QT_TRANSLATE_NOOP("JournalWindow", "日期：");
constexpr const char *ReprintButton = QT_TRANSLATE_NOOP("JournalWindow", "重打");
constexpr const char *SummaryButton = QT_TRANSLATE_NOOP("JournalWindow", "日结");
constexpr const char *FromLabel = QT_TRANSLATE_NOOP("JournalWindow", "从");
constexpr const char *ToLabel = QT_TRANSLATE_NOOP("JournalWindow", "到");
constexpr const char *ExportButton = QT_TRANSLATE_NOOP("JournalWindow", "导出 CSV");
constexpr const char *CloseButton = QT_TRANSLATE_NOOP("JournalWindow", "关闭");
constexpr const char *NoReceiptsNote = QT_TRANSLATE_NOOP("JournalWindow", "这一天没有小票");
constexpr const char *SelectReceiptNote = QT_TRANSLATE_NOOP("JournalWindow", "请选择一张小票");
constexpr const char *ReprintNote
    = QT_TRANSLATE_NOOP("JournalWindow", "已重印 %1 次，最近一次 %2 %3");
constexpr const char *SummaryQuestion = QT_TRANSLATE_NOOP("JournalWindow", "是否打印日结单？");
constexpr const char *ExportFileName = QT_TRANSLATE_NOOP("JournalWindow", "小票记录-%1.csv");
constexpr const char *ExportedNote = QT_TRANSLATE_NOOP("JournalWindow", "Exported to %1.");
constexpr const char *VerifyButton = QT_TRANSLATE_NOOP("JournalWindow", "Verify records");
constexpr const char *VerifyingNote
    = QT_TRANSLATE_NOOP("JournalWindow", "Verifying the receipt journal...");
constexpr const char *CancelButton = QT_TRANSLATE_NOOP("JournalWindow", "Cancel");
constexpr const char *ReadingNote
    = QT_TRANSLATE_NOOP("JournalWindow", "Reading the shop server's records...");
constexpr const char *TillButton = QT_TRANSLATE_NOOP("JournalWindow", "This till");
constexpr const char *ShopButton = QT_TRANSLATE_NOOP("JournalWindow", "Whole shop");
constexpr const char *ShopExportFileName
    = QT_TRANSLATE_NOOP("JournalWindow", "Shop receipts-%1.csv");
constexpr const char *ShopIntactNote
    = QT_TRANSLATE_NOOP("JournalWindow", "Every record of the shop is intact.");
// The shop's summary: a till's block, then the whole shop's; the reprints under each.
constexpr const char *TillHeading = QT_TRANSLATE_NOOP("JournalWindow", "Till %1");
constexpr const char *ShopHeading = QT_TRANSLATE_NOOP("JournalWindow", "Whole shop");
constexpr const char *ReprintsLine = QT_TRANSLATE_NOOP("JournalWindow", "Reprints: %1");
constexpr const char *NothingThatDay
    = QT_TRANSLATE_NOOP("JournalWindow", "No till printed anything that day.");
// The sync's state, its parts side by side.
constexpr const char *WaitingNote = QT_TRANSLATE_NOOP("JournalWindow", "%1 records to send");
constexpr const char *LastSyncNote = QT_TRANSLATE_NOOP("JournalWindow", "Last sync %1");
constexpr const char *NeverSyncedNote = QT_TRANSLATE_NOOP("JournalWindow", "Not synced yet");
constexpr const char *LastReachedNote
    = QT_TRANSLATE_NOOP("JournalWindow", "Server last reached %1");
constexpr const char *LastErrorNote = QT_TRANSLATE_NOOP("JournalWindow", "Last error: %1");
// With the number of records checked (%n), and what they are: receipts (%1), reprints (%2).
constexpr const char *IntactNote = QT_TRANSLATE_N_NOOP(
    "JournalWindow", "All %n records are intact: %1 receipts and %2 reprints.");

constexpr QStringView DateFormat = u"yyyy/MM/dd";
constexpr QStringView FileDateFormat = u"yyyyMMdd";
// Pixels added to a column's contents.
constexpr int ColumnAir = 16;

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

QString ShopSummaryText(const BookDaySummary &summary, QDate day, const QString &merchantName)
{
    const auto tr
        = [](const char *text) { return QCoreApplication::translate("JournalWindow", text); };
    if (summary.tills.isEmpty())
        return tr(NothingThatDay);
    const auto block = [&](const QString &heading, const DaySummary &figures) {
        return heading + u'\n'
               + ComposeDaySummary(DaySummaryFor(figures, day, merchantName)).remove(u'\r')
               + tr(ReprintsLine).arg(figures.reprints) + u'\n';
    };
    QStringList blocks;
    for (const TillDaySummary &till : summary.tills)
        blocks.append(block(tr(TillHeading).arg(till.till), till.summary));
    blocks.append(block(tr(ShopHeading), summary.whole));
    return blocks.join(u'\n');
}

QString SyncStateText(const ShopSyncState &state)
{
    const auto tr
        = [](const char *text) { return QCoreApplication::translate("JournalWindow", text); };
    // The time alone today; the day too once it is older.
    const auto when = [](const QDateTime &at) {
        return at.date() == QDate::currentDate() ? at.time().toString(u"HH:mm:ss"_s)
                                                 : at.toString(u"yyyy/MM/dd HH:mm"_s);
    };
    QStringList parts;
    if (state.waiting >= 0)
        parts.append(tr(WaitingNote).arg(state.waiting));
    if (state.lastSync.isValid())
        parts.append(tr(LastSyncNote).arg(when(state.lastSync)));
    else
        parts.append(tr(NeverSyncedNote));
    // Reached since, but not everything sent: the server answered, then failed.
    if (state.lastReached.isValid() && state.lastReached != state.lastSync)
        parts.append(tr(LastReachedNote).arg(when(state.lastReached)));
    if (!state.lastError.isEmpty())
        parts.append(tr(LastErrorNote).arg(state.lastError));
    return parts.join(u"  "_s);
}

namespace {

// The words that differ between this till's book and the shop's (JournalWindow::Shown).

// This till's day as the summary receipt prints it.
QString tillSummaryText(const BookDaySummary &summary, QDate day, const QString &merchantName)
{
    return ComposeDaySummary(DaySummaryFor(summary.whole, day, merchantName)).remove(u'\r');
}

QString tillIntactText(const BookCheck &check)
{
    const qint64 records
        = std::min<qint64>(check.records.value_or(0), std::numeric_limits<int>::max());
    return QCoreApplication::translate("JournalWindow", IntactNote, nullptr, int(records))
        .arg(check.receipts)
        .arg(check.reprints);
}

QString shopIntactText(const BookCheck &)
{
    return QCoreApplication::translate("JournalWindow", ShopIntactNote);
}

} // namespace

JournalWindow::JournalWindow(Journal &journal, JournalActions actions, QWidget *parent,
                             ShopAccess shop)
    : QDialog(parent)
    , m_actions(std::move(actions))
    , m_shopAccess(std::move(shop))
    , m_tillBook(journal)
    , m_journalPath(journal.path())
    , m_shown(tillShown())
{
    setWindowTitle(tr(WindowTitle));
    createWidgets();
    layOutWidgets();
    connectWidgets();
    loadFirstDay();
}

void JournalWindow::createWidgets()
{
    m_model = new DayTableModel(this);
    m_tillButton = new QRadioButton(tr(TillButton), this);
    m_tillButton->setObjectName(u"tillButton"_s);
    m_tillButton->setChecked(true);
    m_shopButton = new QRadioButton(tr(ShopButton), this);
    m_shopButton->setObjectName(u"shopButton"_s);
    m_syncState = new QLabel(this);
    m_syncState->setObjectName(u"syncState"_s);
    m_syncState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without a server there is no shop to show, and no copy to it.
    m_tillButton->setVisible(m_shopAccess.enabled());
    m_shopButton->setVisible(m_shopAccess.enabled());
    m_syncState->setVisible(m_shopAccess.sync != nullptr);
    if (m_shopAccess.sync)
        m_syncState->setText(SyncStateText(m_shopAccess.sync->state()));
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
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);

    m_text->setObjectName(u"receiptText"_s);
    m_text->setTabChangesFocus(true);
    // As wide as a receipt of 80 mm paper, however tall the window.
    m_text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_reprintNote->setObjectName(u"reprintNote"_s);

    // Today, and the export covering it; set before the date boxes are connected.
    m_dayPicker->setDate(QDate::currentDate());
    m_exportFrom->setDate(m_dayPicker->date());
    m_exportTo->setDate(m_dayPicker->date());
}

void JournalWindow::layOutWidgets()
{
    auto *dayLabel = new QLabel(tr(DayLabel), this);
    dayLabel->setBuddy(m_dayPicker);
    auto *top = new QHBoxLayout;
    top->addWidget(m_tillButton);
    top->addWidget(m_shopButton);
    top->addSpacing(24);
    top->addWidget(dayLabel);
    top->addWidget(m_dayPicker);
    top->addStretch();
    top->addWidget(m_reprintNote);
    top->addSpacing(24);
    top->addWidget(m_syncState);

    auto *middle = new QHBoxLayout;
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
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    setTabOrder(m_tillButton, m_shopButton);
    setTabOrder(m_shopButton, m_dayPicker);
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
    auto guard = [this](void (JournalWindow::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(m_dayPicker, &QDateEdit::dateChanged, this, [this](QDate day) {
        // The export covers the shown day until another range is chosen.
        m_exportFrom->setDate(day);
        m_exportTo->setDate(day);
        RunGuarded([this] { loadDay(std::nullopt); });
    });
    // One of the two buttons is checked at a time: the shop's says which.
    connect(m_shopButton, &QRadioButton::toggled, this,
            [this](bool shown) { RunGuarded([&] { setShopShown(shown); }); });
    if (m_shopAccess.sync) {
        connect(m_shopAccess.sync, &ShopSync::stateChanged, this,
                [this](const ShopSyncState &state) { m_syncState->setText(SyncStateText(state)); });
    }
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guard(&JournalWindow::showSelected));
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
    RunGuarded([this] { loadDay(std::nullopt); });
    m_table->setFocus(Qt::OtherFocusReason);
    resize(sizeHint().expandedTo(QSize(880, 640)));
}

JournalWindow::~JournalWindow() = default;

QDate JournalWindow::day() const
{
    return m_dayPicker->date();
}

void JournalWindow::setDay(QDate day)
{
    m_dayPicker->setDate(day);
}

void JournalWindow::refresh()
{
    loadDay(selectedRef());
}

JournalWindow::Shown JournalWindow::tillShown() const
{
    return {&m_tillBook, m_actions, ExportFileName, &tillSummaryText, &tillIntactText, {}};
}

// The shop's receipts are shown only: reprints and the summary receipt are each till's own.
// The shop's book is opened for each read on a worker thread (readShown), never on the
// window's: a server that hangs holds up the worker, and the window can still be cancelled.
JournalWindow::Shown JournalWindow::shopShown() const
{
    JournalActions actions;
    actions.merchantName = m_actions.merchantName;
    OpenBook open = [server = m_shopAccess.server, till = m_shopAccess.till] {
        return std::make_unique<ShopBook>(server, till);
    };
    return {nullptr,          actions,         ShopExportFileName,
            &ShopSummaryText, &shopIntactText, std::move(open)};
}

OpenBook JournalWindow::shownOpener() const
{
    return m_shown.book ? m_shown.book->opener() : m_shown.open;
}

template<typename Read>
auto JournalWindow::readShown(Read &&read)
{
    if (m_shown.book)
        return read(std::as_const(*m_shown.book));
    return ReadWithProgress(this, {tr(ReadingNote), tr(CancelButton), u"readProgress"_s, 300},
                            m_shown.open,
                            [&](const ReceiptBook &book, WorkProgress &) { return read(book); });
}

void JournalWindow::setShopShown(bool shown)
{
    if (shown == (m_shown.open != nullptr))
        return;
    m_shown = tillShown();
    if (!shown) {
        loadDay(std::nullopt);
        return;
    }
    try {
        m_shown = shopShown();
        loadDay(std::nullopt);
    } catch (...) {
        // Said first, then back to this till's records, which may fail in their turn.
        ShowEscapedError(std::current_exception());
        m_shown = tillShown();
        const QSignalBlocker blocker(m_shopButton);
        m_tillButton->setChecked(true);
        loadDay(std::nullopt);
    }
}

void JournalWindow::loadDay(std::optional<ReceiptRef> select)
{
    try {
        const QDate shown = day();
        m_model->setRows(readShown([&](const ReceiptBook &book) { return book.dayRows(shown); }));
    } catch (...) {
        m_model->setRows({});
        showSelected();
        throw;
    }
    const QList<DayRow> &rows = m_model->rows();
    int row = int(rows.size()) - 1; // the newest
    if (select) {
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r].ref() == *select)
                row = r;
        }
    }
    fitColumns();
    if (row >= 0) {
        m_table->selectRow(row);
        m_table->scrollTo(m_model->index(row, 0));
    }
    showSelected();
}

// Figures as wide as they need with some air; the operator's name takes the rest.
void JournalWindow::fitColumns()
{
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (column == DayTableModel::OperatorColumn) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
            continue;
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        m_table->resizeColumnToContents(column);
        m_table->setColumnWidth(column, m_table->columnWidth(column) + ColumnAir);
    }
}

std::optional<ReceiptRef> JournalWindow::selectedRef() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return m_model->rows().at(rows.constFirst().row()).ref();
}

void JournalWindow::showSelected()
{
    updateButtons();
    m_reprintNote->clear();
    const std::optional<ReceiptRef> ref = selectedRef();
    m_text->setPlaceholderText(m_model->rowCount() == 0 ? tr(NoReceiptsNote)
                                                        : tr(SelectReceiptNote));
    if (!ref) {
        m_text->clear();
        return;
    }
    const std::optional<ShownReceipt> receipt
        = readShown([&](const ReceiptBook &book) { return book.receipt(*ref); });
    const QString text = receipt ? receipt->printedText : QString();
    const int dots = PaperDotsForColumns(m_text->columns());
    m_text->setReceipt(text, printedPictures(text, dots), dots);
    if (receipt && !receipt->reprints.isEmpty()) {
        const QDateTime last = receipt->reprints.constLast().printedAt;
        m_reprintNote->setText(
            tr(ReprintNote)
                .arg(receipt->reprints.size())
                .arg(FormatInvoiceDate(last.date()), last.time().toString(u"HH:mm"_s)));
    }
}

// The pictures a receipt printed, as a receipt printer prints them on `dots`; one the book
// lacks, or a code too fine for this paper, shows as its line.
QHash<QString, QImage> JournalWindow::printedPictures(const QString &text, int dots) const
{
    QHash<QString, QImage> printed;
    // The shop's server keeps no pictures.
    if (!m_shown.book)
        return printed;
    for (const PictureRef &ref : PicturesNamed(text)) {
        const std::optional<QByteArray> png = m_shown.book->picture(ref.hash);
        QImage picture;
        if (!png || !picture.loadFromData(*png, "PNG"))
            continue;
        try {
            printed.insert(ref.hash, PrintedPicture(picture, ref.role, dots));
        } catch (const XpError &) {
            // Left out: its line shows instead.
        }
    }
    return printed;
}

void JournalWindow::updateButtons()
{
    m_reprintButton->setEnabled(m_shown.actions.reprint && selectedRef().has_value());
    m_exportButton->setEnabled(m_exportFrom->date() <= m_exportTo->date());
}

void JournalWindow::reprintClicked()
{
    const std::optional<ReceiptRef> ref = selectedRef();
    if (!ref || !m_shown.actions.reprint)
        return;
    m_shown.actions.reprint(ref->number);
    loadDay(ref);
}

void JournalWindow::summaryClicked()
{
    const QDate shown = day();
    const QString merchant = m_actions.merchantName ? m_actions.merchantName() : QString();
    const BookDaySummary summary
        = readShown([&](const ReceiptBook &book) { return book.summary(shown); });
    const QString text = m_shown.summaryText(summary, shown, merchant);
    // The view shows the summary alone: no receipt stays selected beside it.
    m_table->clearSelection();
    m_text->setPlainText(text);
    if (m_shown.actions.printSummary && AskYesNo(tr(SummaryQuestion)))
        m_shown.actions.printSummary(shown);
}

void JournalWindow::exportClicked()
{
    const QDate from = m_exportFrom->date();
    const QDate to = m_exportTo->date();
    // Days without receipts say so before a file is chosen.
    const QByteArray csv
        = readShown([&](const ReceiptBook &book) { return book.exportCsv(from, to); });
    QString dates = from.toString(FileDateFormat);
    if (to != from)
        dates += u'-' + to.toString(FileDateFormat);
    const std::optional<QString> path
        = CurrentDesktop().chooseSaveFile(tr(m_shown.exportFileName).arg(dates));
    if (!path)
        return;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        throw XpError(UnableToWriteText(*path));
    ShowInfo(tr(ExportedNote).arg(QDir::toNativeSeparators(*path)));
}

// A check reads every record: tens of seconds for a million receipts on the till, a wait for
// the server on the shop. It runs on a worker thread with a book of its own: the window keeps
// painting, and its own journal connection, which the main window records prints through,
// never has a read open across events. Cancel stops it. This till's journal is then held
// against the shop server's copy of it, an anchor outside the till: its newest records cut off
// together with their chain show only there.
void JournalWindow::verifyClicked()
{
    const bool anchored = m_shown.book == &m_tillBook && m_shopAccess.enabled();
    const ShopAccess shop = m_shopAccess;
    const QString journalPath = m_journalPath;
    const BookCheck check = ReadWithProgress(
        this, {tr(VerifyingNote), tr(CancelButton), u"verifyProgress"_s}, shownOpener(),
        [&](const ReceiptBook &book, WorkProgress &progress) {
            BookCheck check = book.verify(
                [&](qint64 done, qint64 total) { return progress.report(done, total); });
            if (anchored && !check.stopped) {
                const auto line = std::make_shared<ServerLine>();
                progress.setInterrupt([line] { line->cut(); });
                const Journal journal(journalPath);
                check.problems += CompareWithShopServer(journal, shop.server, shop.till, line);
                check.stopped = progress.cancelled();
            }
            return check;
        });
    if (check.stopped)
        return;
    if (check.problems.isEmpty())
        ShowInfo(m_shown.intactText(check));
    else
        ShowWarning(check.problems.join(u'\n'));
}
