/*
 * Builds a fixed-size table of goods lines under a heading row and copies GoodsLine values in and
 * out of it. The constructor puts an item in every cell, and the other methods only read or
 * replace the text of those items. Line and cell indexes are shifted by one to step over the fixed
 * row and column.
 */
#include "GoodsGrid.h"

#include <QHeaderView>

GoodsGrid::GoodsGrid(QWidget *parent)
    : QTableWidget(RowCount, ColumnCount, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false); // Tab leaves the grid for the next control

    static constexpr int widths[ColumnCount] = {64, 104, 94, 83, 80};
    for (int c = 0; c < ColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    // The minimum is lowered first, as a style's own minimum section size could otherwise keep the
    // rows from being 21 pixels high.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(21);
    for (int r = 0; r < RowCount; ++r)
        setRowHeight(r, 21);

    QFont normalFont(QStringLiteral("Tahoma"));
    normalFont.setPixelSize(16);
    setFont(normalFont);
    QFont fixedFont(QStringLiteral("Tahoma"));
    fixedFont.setPixelSize(11);
    fixedFont.setBold(true);

    for (int r = 0; r < RowCount; ++r) {
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem;
            if (isFixed(c, r)) {
                // Enabled but not selectable: the cell keeps its normal colours and stays out of
                // the user's selection.
                item->setFlags(Qt::ItemIsEnabled);
                item->setFont(fixedFont);
                item->setBackground(palette().button());
                item->setForeground(palette().buttonText());
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            setItem(r, c, item);
        }
    }
    const QString headings[ColumnCount]
        = {tr("序号"), tr("品名"), tr("单价"), tr("数量"), tr("金额")};
    for (int c = 0; c < ColumnCount; ++c)
        setCell(c, 0, headings[c]);
}

QString GoodsGrid::cell(int column, int row) const
{
    // The order turns round here: this class takes column first, QTableWidget takes row first. A
    // position outside the table has no item and reads as empty.
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void GoodsGrid::setCell(int column, int row, const QString &text)
{
    if (QTableWidgetItem *it = item(row, column))
        it->setText(text);
}

GoodsLines GoodsGrid::lines() const
{
    GoodsLines result;
    for (int i = 0; i < GoodsLineCount; ++i)
        for (int c = 0; c < GoodsLine::CellCount; ++c)
            result[i].cells[c] = cell(c + 1, i + 1);
    return result;
}

// The index counts from 0. Cells the new line leaves empty overwrite the old text, so nothing of
// the previous line remains.
void GoodsGrid::setLine(int index, const GoodsLine &line)
{
    for (int c = 0; c < GoodsLine::CellCount; ++c)
        setCell(c + 1, index + 1, line.cells[c]);
}

void GoodsGrid::clearNormalCells()
{
    for (int r = 1; r < RowCount; ++r)
        for (int c = 1; c < ColumnCount; ++c)
            setCell(c, r, QString());
}
