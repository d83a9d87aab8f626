#pragma once

// Corrections of this till's receipts from the journal window: a void (作废), and a refund
// (退货) of the whole receipt or some of its goods. Each is a record of its own pointing at the
// receipt (the receipt is never changed), recorded and its slip printed by the print commands
// (Printing). The dialogs ask what the cashier means; the journal refuses what cannot be.

#include "commands/PrintCommands.h"
#include "journal/MoneyRecords.h"
#include "printing/Printing.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;

// What the journal window may do to correct this till's receipts; an empty function is not
// offered (the shop's view, or a window opened without a counter).
struct Corrections
{
    // Voids receipt `number` with `reason`, and prints a void slip when `printSlip`.
    std::function<void(qint64 number, const QString &reason, bool printSlip)> voidReceipt;
    // Refunds goods of a receipt and prints the refund slip; the lines and the way the money
    // goes back are the request's, the rest is the counter's.
    std::function<void(const RefundRequest &request)> refund;

    bool offered() const { return voidReceipt && refund; }
};

// The corrections through `printing`, with what the counter prints with now; none without a
// counter.
Corrections CorrectionsOn(Printing &printing, std::function<CounterContext()> counter);

// Asks the reason for voiding receipt `number` (a short list, or any text) and whether to print
// a void slip.
class VoidDialog : public QDialog
{
    Q_OBJECT

public:
    VoidDialog(qint64 number, const QString &total, QWidget *parent = nullptr);

    QString reason() const;
    bool printSlip() const;

    void accept() override;

private:
    QComboBox *m_reason = nullptr;
    QCheckBox *m_printSlip = nullptr;
};

// The goods lines of a receipt with what is left of each to give back: the quantity to refund
// per line (the whole receipt with one button), the money for it, and how it goes back.
class RefundDialog : public QDialog
{
    Q_OBJECT

public:
    RefundDialog(qint64 number, QList<RefundableLine> lines, QWidget *parent = nullptr);

    // The lines asked for, quantities as the receipt writes them; valid once accepted.
    const QList<RefundLine> &refund() const { return m_refund; }
    PaymentMethod method() const;

    // Fills every line with what is left of it.
    void refundAll();
    void accept() override;

private:
    void showTotal();
    // The lines typed; throws XpError naming a quantity that does not read or is too much.
    QList<RefundLine> typedLines() const;

    qint64 m_number;
    QList<RefundableLine> m_lines;
    QTableWidget *m_table = nullptr;
    QComboBox *m_method = nullptr;
    QLabel *m_total = nullptr;
    QList<RefundLine> m_refund;
};
