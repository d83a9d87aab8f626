/*
 * Shows the current counter settings in a small form and reads the edited values back as a new
 * CounterSetup. Nothing is stored here: the caller runs the dialog and calls chosen() once it is
 * accepted.
 */
#include "CounterSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These literals are only marked for translation; tr() looks them up when the dialog is built, so
// the context given here must stay the class name.
constexpr const char *Title = QT_TRANSLATE_NOOP("CounterSettingsDialog", "收银设置");
constexpr const char *PaymentBox
    = QT_TRANSLATE_NOOP("CounterSettingsDialog", "打印前收款（实收、找零、支付方式）");
constexpr const char *CopiesLabel = QT_TRANSLATE_NOOP("CounterSettingsDialog", "每笔打印联数：");
constexpr const char *CopiesNote = QT_TRANSLATE_NOOP(
    "CounterSettingsDialog", "两联以上时，每联在商家名称下注明顾客联、商户联、存根联。");

} // namespace

CounterSettingsDialog::CounterSettingsDialog(const CounterSetup &current, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr(Title));
    m_payment = new QCheckBox(tr(PaymentBox), this);
    m_payment->setObjectName(u"counterPayment"_s);
    m_payment->setChecked(current.payment);
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(u"counterCopies"_s);
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that moment.
    m_copies->setRange(1, CounterSetup::MaxCopies);
    m_copies->setValue(current.copies);
    m_copies->setToolTip(tr(CopiesNote));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *form = new QFormLayout;
    form->addRow(m_payment);
    form->addRow(tr(CopiesLabel), m_copies);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CounterSetup CounterSettingsDialog::chosen() const
{
    // Reads the widgets as they stand, even after Cancel.
    CounterSetup setup;
    setup.payment = m_payment->isChecked();
    setup.copies = m_copies->value();
    return setup;
}
