/*
 * Voids and refunds of stored receipts: two dialogs gather what the person wants, and two
 * callbacks carry it out on the journal and the printer. The dialogs write nothing themselves;
 * they check the input on OK and stay open with an error until it holds. In the refund dialog both
 * the live total and the final check go through typedLines, so they follow the same rules.
 * Quantities are counted in whole hundredths and money in whole fen, which keeps comparisons and
 * sums exact. The callbacks ask for the counter's context at each call, so slips carry the
 * operator, margins and font of that moment.
 */
#include "Corrections.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "platform/Desktop.h"
#include "receipt/MoneySlips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// The dialogs' texts, through tr() in their classes' contexts.
constexpr const char *VoidTitle = QT_TRANSLATE_NOOP("VoidDialog", "作废小票 %1");
// The macro only marks the text for translation; tr must look it up from the class named here, or
// the translation is not found.
constexpr const char *VoidQuestion
    = QT_TRANSLATE_NOOP("VoidDialog", "作废小票 %1（合计 %2）？小票仍保留在记录中，标记为已作废。");
constexpr const char *ReasonLabel = QT_TRANSLATE_NOOP("VoidDialog", "原因：");
constexpr const char *PrintSlipBox = QT_TRANSLATE_NOOP("VoidDialog", "打印作废单");
constexpr const char *NoReason = QT_TRANSLATE_NOOP("VoidDialog", "Give a reason for the void");
// The reasons offered; any other can be typed.
constexpr const char *Reasons[]
    = {QT_TRANSLATE_NOOP("VoidDialog", "开错小票"), QT_TRANSLATE_NOOP("VoidDialog", "顾客取消"),
       QT_TRANSLATE_NOOP("VoidDialog", "重复打印"), QT_TRANSLATE_NOOP("VoidDialog", "价格错误")};

constexpr const char *RefundTitle = QT_TRANSLATE_NOOP("RefundDialog", "退货：小票 %1");
constexpr const char *RefundAllButton = QT_TRANSLATE_NOOP("RefundDialog", "整单退货");
constexpr const char *MethodLabel = QT_TRANSLATE_NOOP("RefundDialog", "退款方式：");
constexpr const char *TotalLabel = QT_TRANSLATE_NOOP("RefundDialog", "退款合计：");
constexpr const char *BadQuantity
    = QT_TRANSLATE_NOOP("RefundDialog", "The quantity to refund of %1 is not a number: %2");
// The quantity is %2 and the product %1, although the quantity comes first in the sentence; arg()
// is given the product first.
constexpr const char *TooMuch = QT_TRANSLATE_NOOP(
    "RefundDialog", "At most %2 of %1 can be refunded, counting earlier refunds");
constexpr const char *NothingChosen
    = QT_TRANSLATE_NOOP("RefundDialog", "Type the quantity to refund of at least one product");
constexpr const char *Headings[] = {
    QT_TRANSLATE_NOOP("RefundDialog", "品名"),     QT_TRANSLATE_NOOP("RefundDialog", "单价"),
    QT_TRANSLATE_NOOP("RefundDialog", "已售"),     QT_TRANSLATE_NOOP("RefundDialog", "已退"),
    QT_TRANSLATE_NOOP("RefundDialog", "退货数量"), QT_TRANSLATE_NOOP("RefundDialog", "退款金额")};
// Column indexes of the refund table, in the same order as Headings; a column added or moved in
// one must change in the other.
enum RefundColumn {
    ProductColumn,
    PriceColumn,
    SoldColumn,
    RefundedColumn,
    QuantityColumn,
    AmountColumn
};

// The ways money goes back, in the list's order.
constexpr PaymentMethod Methods[]
    = {PaymentMethod::Cash, PaymentMethod::WeChat, PaymentMethod::Alipay, PaymentMethod::Card,
       PaymentMethod::Other};

// Quantities in hundredths take the money formatter, because fen are hundredths as well: 150
// stands for one and a half either way.
QString hundredthsText(qint64 hundredths)
{
    return Conversions::FormatFen(hundredths);
}

// With ItemIsEnabled as the only flag the cell can be neither edited nor selected, but is not
// greyed out. The table owns the item once setItem has taken it.
QTableWidgetItem *readOnly(const QString &text, bool figure)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    if (figure)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// The callbacks keep a reference to `printing`, which must outlive them, and their own copy of
// `counter`. Without a counter function the result is empty, with neither callback set.
Corrections CorrectionsOn(Printing &printing, std::function<CounterContext()> counter)
{
    if (!counter)
        return {};
    Corrections corrections;
    corrections.voidReceipt = [&printing, counter](qint64 number, const QString &reason,
                                                   bool printSlip) {
        const CounterContext now = counter();
        const VoidRecord record{number, QDateTime::currentDateTime(), now.operatorName, reason};
        const std::optional<StoredReceipt> receipt = printing.journal().receipt(number);
        // The void is recorded before any slip is printed, and also when the receipt was not
        // found; the slip needs the stored total, so in that case none is printed.
        printing.recordVoid(record);
        if (!printSlip || !receipt)
            return;
        // The slip takes its time from the record, so paper and journal show the same moment.
        const VoidSlipInput slip{{now.margins, now.merchantName, record.at, now.operatorName},
                                 number,
                                 receipt->record.totalFen,
                                 reason};
        printing.printUnrecorded(ComposeVoidSlip(slip), now.font, now.escpos);
    };
    corrections.refund = [&printing, counter](const RefundRequest &asked) {
        const CounterContext now = counter();
        // Works on a copy, since the caller's request is const; operator, merchant and margins are
        // replaced whatever the caller put there.
        RefundRequest request = asked;
        request.operatorName = now.operatorName;
        request.merchantName = now.merchantName;
        request.margins = now.margins;
        printing.printRefund(request, now.font, now.escpos);
    };
    return corrections;
}

// ---- VoidDialog

VoidDialog::VoidDialog(qint64 number, const QString &total, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr(VoidTitle).arg(number));
    auto *question = new QLabel(tr(VoidQuestion).arg(number).arg(total), this);
    question->setWordWrap(true);
    // Wide enough for the question on a line or two; a wrapped label alone would take the
    // narrow width of the reason box and break it after every few characters.
    const QFontMetrics metrics = question->fontMetrics();
    // Half the text's width plus one line height, capped at 30 line heights. With 20 px lines, a
    // text of 800 px gives 420 px, and one of 1400 px would give 720 and is held to 600.
    question->setMinimumWidth(std::min(
        metrics.horizontalAdvance(question->text()) / 2 + metrics.height(), 30 * metrics.height()));
    m_reason = new QComboBox(this);
    m_reason->setObjectName(u"voidReason"_s);
    m_reason->setEditable(true);
    for (const char *reason : Reasons)
        m_reason->addItem(tr(reason));
    m_reason->setCurrentIndex(0);
    m_printSlip = new QCheckBox(tr(PrintSlipBox), this);
    m_printSlip->setObjectName(u"voidPrintSlip"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *form = new QFormLayout;
    form->addRow(tr(ReasonLabel), m_reason);
    form->addRow(QString(), m_printSlip);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &VoidDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &VoidDialog::reject);
}

// Trimmed, so a reason of nothing but spaces counts as empty in accept.
QString VoidDialog::reason() const
{
    return m_reason->currentText().trimmed();
}

bool VoidDialog::printSlip() const
{
    return m_printSlip->isChecked();
}

void VoidDialog::accept()
{
    if (reason().isEmpty()) {
        ShowStandardError(tr(NoReason));
        return;
    }
    QDialog::accept();
}

// ---- RefundDialog

RefundDialog::RefundDialog(qint64 number, QList<RefundableLine> lines, QWidget *parent)
    : QDialog(parent)
    , m_number(number)
    , m_lines(std::move(lines))
{
    setWindowTitle(tr(RefundTitle).arg(number));
    m_table = new QTableWidget(int(m_lines.size()), int(std::size(Headings)), this);
    m_table->setObjectName(u"refundLines"_s);
    QStringList headings;
    for (const char *heading : Headings)
        headings.append(tr(heading));
    m_table->setHorizontalHeaderLabels(headings);
    m_table->verticalHeader()->hide();
    // Row n of the table is m_lines[n] throughout; the other methods rely on it, so the table must
    // not be sorted or lose rows.
    for (int row = 0; row < m_lines.size(); ++row) {
        const RefundableLine &line = m_lines[row];
        m_table->setItem(row, ProductColumn, readOnly(line.product, false));
        m_table->setItem(row, PriceColumn, readOnly(line.unitPrice, true));
        m_table->setItem(row, SoldColumn, readOnly(hundredthsText(line.soldHundredths), true));
        m_table->setItem(row, RefundedColumn,
                         readOnly(hundredthsText(line.refundedHundredths), true));
        auto *quantity = new QTableWidgetItem();
        quantity->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Nothing left of a line, nothing to type.
        if (line.leftHundredths() <= 0)
            quantity->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(row, QuantityColumn, quantity);
        // Created empty here because showTotal writes to this cell without checking that it
        // exists.
        m_table->setItem(row, AmountColumn, readOnly(QString(), true));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(ProductColumn, QHeaderView::Stretch);

    auto *all = new QPushButton(tr(RefundAllButton), this);
    all->setObjectName(u"refundAll"_s);
    // Push buttons in a dialog are auto-default; left so, Enter could press this one and overwrite
    // the typed quantities.
    all->setAutoDefault(false);
    m_method = new QComboBox(this);
    m_method->setObjectName(u"refundMethod"_s);
    for (PaymentMethod method : Methods)
        m_method->addItem(PaymentMethodName(method));
    m_total = new QLabel(this);
    m_total->setObjectName(u"refundTotal"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *form = new QFormLayout;
    form->addRow(tr(MethodLabel), m_method);
    form->addRow(tr(TotalLabel), m_total);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(all, 0, Qt::AlignLeft);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(640, 360);

    connect(all, &QPushButton::clicked, this, &RefundDialog::refundAll);
    // Connected only after the table is filled and m_total exists, since showTotal uses both. The
    // column test leaves out changes to the computed amounts.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == QuantityColumn)
            showTotal();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &RefundDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RefundDialog::reject);
    showTotal();
}

// The list was filled from Methods in order, so the index picks the method; with nothing selected
// the index is -1 and cash is returned.
PaymentMethod RefundDialog::method() const
{
    const int index = m_method->currentIndex();
    return index >= 0 && index < int(std::size(Methods)) ? Methods[index] : PaymentMethod::Cash;
}

// Fills in what is left after earlier refunds, not what was sold, and replaces anything typed.
// Each changed cell fires itemChanged, which brings the total up to date.
void RefundDialog::refundAll()
{
    for (int row = 0; row < m_lines.size(); ++row) {
        const qint64 left = m_lines[row].leftHundredths();
        m_table->item(row, QuantityColumn)->setText(left > 0 ? hundredthsText(left) : QString());
    }
}

// Turns the quantity cells into refund lines, skipping blank rows, and throws XpError at the first
// entry that is no number or exceeds what is left. The result can be shorter than the table, so
// its positions are not row numbers.
QList<RefundLine> RefundDialog::typedLines() const
{
    QList<RefundLine> typed;
    for (int row = 0; row < m_lines.size(); ++row) {
        const RefundableLine &line = m_lines[row];
        const QString text = m_table->item(row, QuantityColumn)->text().trimmed();
        if (text.isEmpty())
            continue;
        double value = 0;
        // The negated comparison also turns away NaN, and the bound keeps value * 100 below 1e15,
        // well inside qint64.
        if (!Conversions::TryStrToFloat(text, &value) || !(std::abs(value) < 1e13))
            throw XpError(tr(BadQuantity).arg(line.product, text));
        // Rounded, not truncated: 0.29 * 100 is slightly under 29 in binary and would otherwise
        // become 28. An entry such as 0.004 rounds to 0 and is skipped like a blank.
        const qint64 hundredths = std::llround(value * 100);
        if (hundredths <= 0)
            continue;
        // With 200 hundredths left, typing 2.5 gives 250 and is refused, while 2 gives 200 and
        // passes.
        if (hundredths > line.leftHundredths()) {
            throw XpError(tr(TooMuch).arg(
                line.product, hundredthsText(std::max<qint64>(line.leftHundredths(), 0))));
        }
        // The quantity is written anew from the rounded hundredths, so the refund carries the
        // figure its amount was computed from, not the raw typing.
        typed.append({line.line, hundredthsText(hundredths), line.refundFen(hundredths)});
    }
    return typed;
}

void RefundDialog::showTotal()
{
    qint64 total = 0;
    try {
        const QList<RefundLine> typed = typedLines();
        for (int row = 0; row < m_lines.size(); ++row) {
            QString amount;
            // Matched by line number because typed leaves out blank rows; a row without a match
            // gets an empty amount.
            for (const RefundLine &line : typed) {
                if (line.line == m_lines[row].line)
                    amount = Conversions::FormatFen(-line.amountFen);
            }
            // Keeps the table from emitting itemChanged for this write, which would call back into
            // the handler that led here.
            const QSignalBlocker blocker(m_table);
            m_table->item(row, AmountColumn)->setText(amount);
        }
        for (const RefundLine &line : typed)
            total += line.amountFen;
        m_total->setText(Conversions::FormatFen(-total));
    } catch (const XpError &) {
        // A half-typed or excessive quantity only shows a dash here; the message waits until
        // accept, so typing is not interrupted.
        m_total->setText(u"-"_s);
    }
}

// Parses the cells once more and keeps the result in m_refund; the dialog closes only when at
// least one line has a quantity above zero.
void RefundDialog::accept()
{
    try {
        m_refund = typedLines();
        if (m_refund.isEmpty())
            throw XpError(tr(NothingChosen));
    } catch (const XpError &e) {
        ShowStandardError(e.message());
        return;
    }
    QDialog::accept();
}
