#pragma once

#include "base/GoodsLine.h"

#include <QTableWidget>

// The goods grid: a heading row above the goods lines, a line-number column before their cells.
// Row 0 (column headings) and column 0 (line numbers) are fixed cells drawn like headers; the
// user selects cells but never edits them. Cells are addressed (column, row); goods line i
// (from 0) is row i + 1.
class GoodsGrid : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = GoodsLine::CellCount + 1;
    static constexpr int RowCount = GoodsLineCount + 1;

    explicit GoodsGrid(QWidget *parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    GoodsLines lines() const;
    void setLine(int index, const GoodsLine &line);
    // Empties rows 1-5, columns 1-4; headings and line numbers stay.
    void clearNormalCells();
    bool isFixed(int column, int row) const { return column == 0 || row == 0; }
};
