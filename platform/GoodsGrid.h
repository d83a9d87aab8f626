#pragma once

#include <QTableWidget>

// The goods grid: five columns by six rows of text cells. Row 0 (column headings) and column 0
// (line numbers) are fixed cells drawn like headers; the user selects cells but never edits them.
// Cells are addressed (column, row), as the receipt code reads them.
class GoodsGrid : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 5;
    static constexpr int RowCount = 6;

    explicit GoodsGrid(QWidget *parent = nullptr);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);
    // Empties rows 1-5, columns 1-4; headings and line numbers stay.
    void clearNormalCells();
    bool isFixed(int column, int row) const { return column == 0 || row == 0; }
};
