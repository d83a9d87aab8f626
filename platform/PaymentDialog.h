#pragma once

// The 收款 box that 打印 opens first when the counter takes payments: the total, the way the
// customer pays (number keys 1 to 5 choose it from the list), the amount tendered (Enter in an
// empty box takes the exact total) and the change, to the fen. Keyboard first: Enter on the
// list goes to the amount, Enter on the amount accepts. Cash below the total is refused with the
// standard error box, and the box stays open.

#include "base/Payment.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

class PaymentDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PaymentDialog(qint64 totalFen, QWidget *parent = nullptr);

    // What was accepted; nullopt until then.
    const std::optional<PaymentLines> &payment() const { return m_payment; }

    // Opens the box over `parent` for a sale of `totalFen`; nullopt when it is cancelled.
    static std::optional<PaymentLines> Ask(qint64 totalFen, QWidget *parent);

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PaymentMethod method() const;
    void chooseMethod(int row);
    void showChange();

    qint64 m_totalFen;
    QListWidget *m_methods = nullptr;
    QLineEdit *m_tendered = nullptr;
    QLabel *m_change = nullptr;
    std::optional<PaymentLines> m_payment;
};
