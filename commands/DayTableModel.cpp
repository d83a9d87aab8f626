/*
 * Turns a day's receipts into the cells of a read-only table. JournalWindow hands over a complete
 * list through setRows, and data() then answers the view cell by cell from that list, with no read
 * of the journal. The text comes from displayed(), while data() itself decides alignment and
 * colour. The state column's wording and its red are worked out separately from the same row
 * fields, so a new state has to be handled in both.
 */
#include "DayTableModel.h"

#include "base/Conversions.h"

#include <QColor>
#include <QCoreApplication>

#include <iterator>

namespace {

// The headings, in the order of DayTableModel::Column; the window's texts.
constexpr const char *ColumnHeadings[]
    = {QT_TRANSLATE_NOOP("JournalWindow", "小票号"), QT_TRANSLATE_NOOP("JournalWindow", "时间"),
       QT_TRANSLATE_NOOP("JournalWindow", "开票员"), QT_TRANSLATE_NOOP("JournalWindow", "行数"),
       QT_TRANSLATE_NOOP("JournalWindow", "合计"),   QT_TRANSLATE_NOOP("JournalWindow", "状态")};
// Catches a column added without a heading, or the reverse, but not two headings in the wrong
// order.
static_assert(std::size(ColumnHeadings) == DayTableModel::ColumnCount);

// The marks of the state column: a printed receipt needs none.
constexpr const char *SendingMark = QT_TRANSLATE_NOOP("JournalWindow", "发送中");
constexpr const char *UnconfirmedMark = QT_TRANSLATE_NOOP("JournalWindow", "未确认");
constexpr const char *VoidedMark = QT_TRANSLATE_NOOP("JournalWindow", "已作废");
constexpr const char *RefundedMark = QT_TRANSLATE_NOOP("JournalWindow", "已退货 %1");
// An unconfirmed receipt one of whose reprints came out: it is on paper.
constexpr const char *ReprintedMark = QT_TRANSLATE_NOOP("JournalWindow", "未确认，已重打");

// A receipt the cashier need not look after: printed, or reprinted since.
bool settled(const DayRow &row)
{
    // A row still being sent is not settled even when its reprinted flag is set.
    return row.state == RecordState::Printed
           || (row.state == RecordState::Unconfirmed && row.reprinted);
}

QString translated(const char *text)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing
    // and returns the source text.
    return QCoreApplication::translate("JournalWindow", text);
}

QVariant displayed(const DayRow &row, int column)
{
    switch (column) {
    case DayTableModel::NumberColumn:
        return row.numberText();
    case DayTableModel::TimeColumn:
        return row.time;
    case DayTableModel::OperatorColumn:
        return row.operatorName;
    case DayTableModel::LineCountColumn:
        return row.lineCount;
    case DayTableModel::TotalColumn:
        return row.total;
    case DayTableModel::StateColumn:
        // A correction says more than the print's state.
        if (row.voided)
            return translated(VoidedMark);
        // Reached only when the row is not voided: a voided receipt with refundedFen 500 shows the
        // void mark alone.
        if (row.refundedFen != 0)
            return translated(RefundedMark).arg(Conversions::FormatFen(row.refundedFen));
        if (row.state == RecordState::Printed)
            return QVariant();
        if (row.state == RecordState::Sending)
            return translated(SendingMark);
        // Whatever is neither printed nor sending ends here as unconfirmed.
        return translated(row.reprinted ? ReprintedMark : UnconfirmedMark);
    default:
        return QVariant();
    }
}

} // namespace

void DayTableModel::setRows(QList<DayRow> rows)
{
    // The reset makes attached views drop their selection, so JournalWindow::loadDay selects a row
    // again afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int DayTableModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent yields zero.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DayTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DayTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const DayRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return displayed(row, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == NumberColumn || index.column() == LineCountColumn
            || index.column() == TotalColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // A printed receipt with refundedFen 500 is settled yet still red; an unconfirmed one
        // since reprinted is not, unless voided or refunded.
        if (index.column() == StateColumn && (!settled(row) || row.voided || row.refundedFen != 0))
            return QColor(Qt::red);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The bounds keep section a valid index into ColumnHeadings; other requests go to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < ColumnCount)
        return translated(ColumnHeadings[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
