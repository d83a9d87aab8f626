#pragma once

// A day's receipts as the journal window's table shows them: plain rows (DayRow) that the
// window fills from the book it shows, under the window's headings, figures right-aligned, a
// receipt not known to have printed marked in red.

#include "journal/DayReport.h"

#include <QAbstractTableModel>
#include <QList>

class DayTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        NumberColumn,
        TimeColumn,
        OperatorColumn,
        LineCountColumn,
        TotalColumn,
        StateColumn,
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<DayRow> rows);
    const QList<DayRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<DayRow> m_rows;
};
