// The journal window's table over a day's plain rows: the headings, each cell as shown (a
// shop's receipt named by its till), figures right-aligned, a receipt not known to have printed
// marked in red, and rows replaced as a whole.

#include "commands/DayTableModel.h"

#include <QColor>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a row with fixed time, operator, line count and total, so that a test names just what it
// varies. Till 0 stands for this till's own receipts, whose number is shown without a prefix.
DayRow row(int till, qint64 number, RecordState state = RecordState::Printed,
           bool reprinted = false)
{
    DayRow r{till, number, u"09:05:00"_s, u"张三"_s, 3, u"43.80"_s, state};
    // Set by name because the braces above end at the state.
    r.reprinted = reprinted;
    return r;
}

// Reads the cells as display text. A cell without data becomes an empty string, so an empty state
// cell compares equal to `{}` in the expected lists.
QStringList cellsOf(const DayTableModel &model, int r)
{
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells.append(model.index(r, column).data().toString());
    return cells;
}

} // namespace

class TestDayTableModel : public QObject
{
    Q_OBJECT

private slots:
    void headings()
    {
        DayTableModel model;
        QStringList headings;
        for (int column = 0; column < model.columnCount(); ++column)
            headings.append(model.headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headings, (QStringList{u"小票号"_s, u"时间"_s, u"开票员"_s, u"行数"_s, u"合计"_s,
                                        u"状态"_s}));
        QCOMPARE(model.rowCount(), 0);
    }

    void cellsAsShown_data()
    {
        QTest::addColumn<DayRow>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("red");
        QTest::addRow("this till's, printed")
            << row(0, 12) << QStringList{u"12"_s, u"09:05:00"_s, u"张三"_s, u"3"_s, u"43.80"_s, {}}
            << false;
        // Another till's receipt shows the till, a dash and the number padded to six digits: till
        // 2 and 123 give 2-000123.
        QTest::addRow("a shop's, printed")
            << row(2, 123)
            << QStringList{u"2-000123"_s, u"09:05:00"_s, u"张三"_s, u"3"_s, u"43.80"_s, {}}
            << false;
        // Sending and unconfirmed both count as not known to have printed, so both are red.
        QTest::addRow("sending") << row(0, 7, RecordState::Sending)
                                 << QStringList{u"7"_s, u"09:05:00"_s, u"张三"_s,
                                                u"3"_s, u"43.80"_s,    u"发送中"_s}
                                 << true;
        QTest::addRow("unconfirmed")
            << row(1, 7, RecordState::Unconfirmed)
            << QStringList{u"1-000007"_s, u"09:05:00"_s, u"张三"_s, u"3"_s, u"43.80"_s, u"未确认"_s}
            << true;
        // A reprint of it came out: the paper is there, nothing left to check.
        QTest::addRow("unconfirmed, reprinted")
            << row(0, 7, RecordState::Unconfirmed, true)
            << QStringList{u"7"_s, u"09:05:00"_s, u"张三"_s,
                           u"3"_s, u"43.80"_s,    u"未确认，已重打"_s}
            << false;
    }
    void cellsAsShown()
    {
        QFETCH(DayRow, row);
        QFETCH(QStringList, cells);
        QFETCH(bool, red);
        DayTableModel model;
        model.setRows({row});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(cellsOf(model, 0), cells);
        // An invalid variant means the model gives no colour and the view uses its own, so red is
        // expected exactly when the variant is valid.
        const QVariant colour = model.index(0, DayTableModel::StateColumn).data(Qt::ForegroundRole);
        QCOMPARE(colour.isValid(), red);
        if (red)
            QCOMPARE(colour.value<QColor>(), QColor(Qt::red));
        // The reference must carry the raw till and number, not the padded text shown in the cell.
        QCOMPARE(model.rows().first().ref(), (ReceiptRef{row.till, row.number}));
    }

    void figuresAlignRight()
    {
        DayTableModel model;
        model.setRows({row(0, 1)});
        QList<int> right;
        for (int column = 0; column < model.columnCount(); ++column) {
            const auto alignment
                = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            // Tested as a bit, since the alignment may also hold a vertical flag.
            if (alignment & Qt::AlignRight)
                right.append(column);
        }
        QCOMPARE(right, (QList<int>{DayTableModel::NumberColumn, DayTableModel::LineCountColumn,
                                    DayTableModel::TotalColumn}));
    }

    // A view keeps no stale row: new rows come as a reset.
    void rowsReplacedAsAWhole()
    {
        DayTableModel model;
        model.setRows({row(0, 1), row(0, 2)});
        // Attached after the first setRows(), so it counts the second call alone. Exactly one
        // reset is expected, even though two rows shrink to one.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRows({row(0, 3)});
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), u"3"_s);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
        // With no rows left, index(0, 0) is an invalid index, and its data must be an invalid
        // variant, not the old number.
        QVERIFY(!model.index(0, 0).data().isValid());
    }
};

// The model is tested without a view, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestDayTableModel)
#include "tst_daytablemodel.moc"
