#pragma once

// 记录 → 交班…: the figures since this till's last shift close (receipts, voids, refunds, copies
// and reprints, the net per way of paying) and the cash the drawer should hold: the float it
// started with plus the cash taken less the cash paid back. The cashier types the cash counted
// and sees the difference. 打印 X 报表 prints the same figures and closes nothing; 确定 records
// the shift close (a record of its own in the journal) and prints the 交班单.

#include "commands/PrintCommands.h"
#include "journal/MoneyReport.h"
#include "receipt/MoneySlips.h"

#include <QDialog>

class Printing;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The shift report's paper for `figures` at `at`; closing, with the cash counted.
ShiftSlipInput ShiftSlipFor(const ShiftFigures &figures, const CounterContext &counter,
                            const QDateTime &at, std::optional<qint64> countedFen);

class ShiftDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the figures from `printing`'s journal now (XpError when it cannot be read).
    ShiftDialog(Printing &printing, CounterContext counter, QWidget *parent = nullptr);

    const ShiftFigures &figures() const { return m_figures; }

    void printXReport();
    void accept() override;

private:
    // The float and counted boxes, read; throws XpError naming a box that does not read.
    qint64 floatFen() const;
    std::optional<qint64> countedFen() const;
    void showFigures();

    Printing &m_printing;
    CounterContext m_counter;
    ShiftFigures m_figures;
    QLineEdit *m_float = nullptr;
    QLineEdit *m_counted = nullptr;
    QLabel *m_difference = nullptr;
    QPlainTextEdit *m_report = nullptr;
};
