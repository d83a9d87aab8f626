/*
 * Asks how a sale is paid and, for cash, how much was handed over, showing the change while the
 * amount is typed. The chosen row and the amount text are the only input; showChange() and
 * accept() both pass them to Tender::Settle, so the change shown and the payment kept follow the
 * same rules. Ask() runs the dialog and hands back the payment, or nothing when it is cancelled.
 * Key presses on the list and the amount box go through eventFilter() first.
 */
#include "PaymentDialog.h"

#include "platform/Desktop.h"
#include "platform/KeyboardHabits.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "entry/Tender.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *Title = QT_TRANSLATE_NOOP("PaymentDialog", "收款");
constexpr const char *TotalLabel = QT_TRANSLATE_NOOP("PaymentDialog", "合计：");
constexpr const char *MethodLabel = QT_TRANSLATE_NOOP("PaymentDialog", "支付方式：");
constexpr const char *TenderedLabel = QT_TRANSLATE_NOOP("PaymentDialog", "实收：");
constexpr const char *ChangeLabel = QT_TRANSLATE_NOOP("PaymentDialog", "找零：");
constexpr const char *TenderedHint = QT_TRANSLATE_NOOP("PaymentDialog", "Enter: the exact total");

// The ways offered, in the order of the number keys.
constexpr PaymentMethod Offered[]
    = {PaymentMethod::Cash, PaymentMethod::WeChat, PaymentMethod::Alipay, PaymentMethod::Card,
       PaymentMethod::Other};

} // namespace

PaymentDialog::PaymentDialog(qint64 totalFen, QWidget *parent)
    : QDialog(parent)
    , m_totalFen(totalFen)
{
    setWindowTitle(tr(Title));
    auto *total = new QLabel(Conversions::FormatFen(totalFen), this);
    total->setObjectName(u"paymentTotal"_s);
    QFont big = total->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    total->setFont(big);

    m_methods = new QListWidget(this);
    m_methods->setObjectName(u"paymentMethods"_s);
    for (int i = 0; i < int(std::size(Offered)); ++i)
        m_methods->addItem(u"%1  %2"_s.arg(i + 1).arg(PaymentMethodName(Offered[i])));
    // Chosen before the signals are connected, since showChange() uses the amount box and the
    // change label, which do not exist yet.
    m_methods->setCurrentRow(0);
    m_methods->setMaximumHeight(m_methods->sizeHintForRow(0) * int(std::size(Offered)) + 8);
    m_methods->installEventFilter(this);

    m_tendered = new QLineEdit(this);
    m_tendered->setObjectName(u"paymentTendered"_s);
    m_tendered->setPlaceholderText(tr(TenderedHint));
    KeepFirstLineOnPaste(m_tendered);
    m_change = new QLabel(this);
    m_change->setObjectName(u"paymentChange"_s);
    m_change->setFont(big);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *form = new QFormLayout;
    form->addRow(tr(TotalLabel), total);
    form->addRow(tr(MethodLabel), m_methods);
    form->addRow(tr(TenderedLabel), m_tendered);
    form->addRow(tr(ChangeLabel), m_change);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &PaymentDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PaymentDialog::reject);
    connect(m_tendered, &QLineEdit::textChanged, this, &PaymentDialog::showChange);
    connect(m_methods, &QListWidget::currentRowChanged, this, &PaymentDialog::showChange);
    // Neither signal has fired yet, so the first change is worked out by hand.
    showChange();
    // Cash, the usual way, is chosen: the box opens on the amount, so that digits typed at
    // once are the money handed over, never a way of paying (200 is not 微信). The number keys
    // choose a way on the list (Shift+Tab), Up and Down from the amount.
    m_tendered->installEventFilter(this);
    m_tendered->setFocus(Qt::OtherFocusReason);
}

std::optional<PaymentLines> PaymentDialog::Ask(qint64 totalFen, QWidget *parent)
{
    PaymentDialog dialog(totalFen, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.payment();
}

PaymentMethod PaymentDialog::method() const
{
    // The list reports row -1 when nothing is current; that counts as cash.
    const int row = m_methods->currentRow();
    return row >= 0 && row < int(std::size(Offered)) ? Offered[row] : PaymentMethod::Cash;
}

// A way chosen by its key: the amount box next; paid otherwise than cash it is the total.
void PaymentDialog::chooseMethod(int row)
{
    // The row change runs showChange() at once, which disables the amount box for ways other than
    // cash. A disabled box takes no focus, so the next call then has no effect and the list keeps
    // it.
    m_methods->setCurrentRow(row);
    m_tendered->setFocus(Qt::OtherFocusReason);
}

void PaymentDialog::showChange()
{
    const bool cash = method() == PaymentMethod::Cash;
    m_tendered->setEnabled(cash);
    // Clearing a filled box emits textChanged and so enters this method once more; the second time
    // the box is already empty and no further signal follows.
    if (!cash)
        m_tendered->clear();
    try {
        const PaymentLines lines = Tender::Settle(m_totalFen, method(), m_tendered->text());
        m_change->setText(Conversions::FormatFen(lines.changeFen));
    } catch (const XpError &) {
        // An amount that cannot be settled is normal while someone is still typing, so it shows as
        // a dash and not as an error box.
        m_change->setText(u"-"_s);
    }
}

void PaymentDialog::accept()
{
    try {
        // Settled again from the current input instead of relying on the label. If this throws,
        // m_payment keeps its old value and the dialog stays open, with the amount selected so
        // that typing replaces it.
        m_payment = Tender::Settle(m_totalFen, method(), m_tendered->text());
    } catch (const XpError &e) {
        ShowStandardError(e.message());
        m_tendered->setFocus(Qt::OtherFocusReason);
        m_tendered->selectAll();
        return;
    }
    QDialog::accept();
}

// On the list, the number keys choose a way and Enter goes on to the amount (or, paid
// otherwise than cash, accepts).
bool PaymentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_methods && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The digit keys have consecutive codes: 2 gives row 1, WeChat, while 0 gives -1 and falls
        // through.
        const int row = key->key() - Qt::Key_1;
        if (row >= 0 && row < int(std::size(Offered))) {
            chooseMethod(row);
            // Cash still needs an amount, so the dialog stays open; any other way is settled with
            // this one key press.
            if (method() != PaymentMethod::Cash)
                accept();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The row stays the same here; the call only moves the focus to the amount.
            if (method() == PaymentMethod::Cash)
                chooseMethod(m_methods->currentRow());
            else
                accept();
            // Taking the key here keeps it from also pressing the dialog's default button.
            return true;
        }
    }
    if (watched == m_tendered && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const int step = key->key() == Qt::Key_Up ? -1 : 1;
            // The ends do not wrap: Up on cash stays at row 0, Down from there goes to row 1.
            const int row
                = std::clamp(m_methods->currentRow() + step, 0, int(std::size(Offered)) - 1);
            m_methods->setCurrentRow(row);
            // The row change has just disabled the amount box, so the list takes the focus and its
            // own keys, Enter among them, work from here.
            if (method() != PaymentMethod::Cash)
                m_methods->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
