/*
 * Edits what a receipt carries besides its sale, such as a logo, a QR code and closing words, next
 * to a preview of the roll. The constructor makes the sample composable, fills the fields,
 * connects them and draws the first preview. Changes lead to updatePreview, from text fields
 * through a timer and from boxes directly; it reads the fields through content() and puts a new
 * m_roll in place of the old one. accept() passes the same content() to the m_keep callback. An
 * XpError in the preview is shown in a label, one from keeping goes to RunGuarded.
 */
#include "ReceiptContentDialog.h"

#include "platform/Desktop.h"
#include "base/Error.h"
#include "commands/PrintPreview.h"
#include "platform/ReceiptView.h"
#include "printing/PreparedReceipt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What the dialog shows and says, through tr().
constexpr const char *WindowTitle = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Receipt content");
constexpr const char *LogoLabel = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Logo picture:");
constexpr const char *QrTextLabel = QT_TRANSLATE_NOOP("ReceiptContentDialog", "QR code text:");
constexpr const char *QrTextHint
    = QT_TRANSLATE_NOOP("ReceiptContentDialog", "a text or web address, printed as a QR code");
constexpr const char *QrImageLabel = QT_TRANSLATE_NOOP("ReceiptContentDialog", "QR code picture:");
constexpr const char *QrImageHint = QT_TRANSLATE_NOOP(
    "ReceiptContentDialog", "a picture of a collection code, used when no QR code text is set");
constexpr const char *CaptionLabel
    = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Line under the QR code:");
constexpr const char *CaptionHint
    = QT_TRANSLATE_NOOP("ReceiptContentDialog", "for example 扫码付款");
constexpr const char *NumberBox
    = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Print the receipt number under the date");
constexpr const char *PhoneLabel = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Merchant phone:");
constexpr const char *ClosingLabel = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Closing words:");
constexpr const char *BankCapitalsBox = QT_TRANSLATE_NOOP(
    "ReceiptContentDialog",
    "Write the total in capitals as the People's Bank's rules for bills do (壹仟零壹拾伍元零肆分)");
constexpr const char *BrowseButton = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Browse…");
constexpr const char *PictureFiles
    = QT_TRANSLATE_NOOP("ReceiptContentDialog", "Pictures (*.png *.jpg *.jpeg *.bmp)");
constexpr const char *PreviewLabel
    = QT_TRANSLATE_NOOP("ReceiptContentDialog", "The receipt as it would print now:");

// The preview follows the typing once it pauses: a picture is read and dithered each time.
constexpr int PreviewDelayMs = 250;

} // namespace

ReceiptContentDialog::ReceiptContentDialog(const ReceiptContent &current,
                                           const ReceiptInput &sample, const FontRecord &font,
                                           const EscPosOptions &escpos, Keep keep, QWidget *parent)
    : QDialog(parent)
    , m_sample(sample)
    , m_font(font)
    , m_escpos(escpos)
    , m_keep(std::move(keep))
{
    setWindowTitle(tr(WindowTitle));
    // A receipt not keyed in yet (the total box empty) previews as one of nothing.
    try {
        // The result is dropped: the call just tells whether the sample can be composed. An
        // XpError of any cause leads to a total of 0 in the dialog's own copy.
        ComposeReceipt(m_sample);
    } catch (const XpError &) {
        m_sample.total = u"0"_s;
    }
    makeFields(current);

    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->hide();
    m_previewBox = new QVBoxLayout;
    m_previewBox->addWidget(new QLabel(tr(PreviewLabel), this));
    m_previewBox->addWidget(m_problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *fields = new QVBoxLayout;
    fields->addLayout(makeForm());
    fields->addStretch();
    fields->addWidget(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(m_previewBox);

    // Follows makeFields, so that filling the fields starts no timer, and precedes updatePreview,
    // which stops the timer made here.
    followChanges();
    updatePreview();
    // Asked for after the first preview, so that the width has room for the roll as well.
    resize(sizeHint().width(), 640);
}

void ReceiptContentDialog::makeFields(const ReceiptContent &current)
{
    m_logo = fileField(tr(LogoLabel));
    m_qrText = new QLineEdit(this);
    m_qrText->setPlaceholderText(tr(QrTextHint));
    m_qrImage = fileField(tr(QrImageLabel));
    m_qrImage->setPlaceholderText(tr(QrImageHint));
    m_qrCaption = new QLineEdit(this);
    m_qrCaption->setPlaceholderText(tr(CaptionHint));
    m_number = new QCheckBox(tr(NumberBox), this);
    // The phone and the closing words start from the sample and not from `current`, because
    // content() compares them with the sample to see whether they were changed.
    m_phone = new QLineEdit(m_sample.phone, this);
    m_phone->setObjectName(u"phoneField"_s);
    m_closing = new QLineEdit(m_sample.closing, this);
    m_closing->setObjectName(u"closingField"_s);
    m_bankCapitals = new QCheckBox(tr(BankCapitalsBox), this);
    m_bankCapitals->setObjectName(u"bankCapitalsBox"_s);
    m_bankCapitals->setChecked(current.bankCapitals);

    m_logo->setText(current.logo);
    m_qrText->setText(current.qrText);
    m_qrImage->setText(current.qrImage);
    m_qrCaption->setText(current.qrCaption);
    m_number->setChecked(current.number);
    // Room for a path or a web address.
    for (QLineEdit *field : {m_logo, m_qrText, m_qrImage, m_qrCaption})
        field->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
}

// A picture's field with its 浏览 button, which picks a file from where the field points.
QHBoxLayout *ReceiptContentDialog::withBrowseButton(QLineEdit *field)
{
    auto *box = new QHBoxLayout;
    box->addWidget(field, 1);
    auto *browse = new QPushButton(tr(BrowseButton), this);
    connect(browse, &QPushButton::clicked, this, [this, field] {
        // The folder of the present file: "/home/till/logo.png" starts in "/home/till". An empty
        // field leaves the choice to QFileDialog.
        const QString start
            = field->text().isEmpty() ? QString() : QFileInfo(field->text()).absolutePath();
        const QString chosen
            = QFileDialog::getOpenFileName(this, QString(), start, tr(PictureFiles));
        // Cancelling gives an empty string, and the field then keeps its text.
        if (!chosen.isEmpty())
            field->setText(chosen);
    });
    box->addWidget(browse);
    QWidget::setTabOrder(field, browse); // the field's button next, not after the form
    return box;
}

QFormLayout *ReceiptContentDialog::makeForm()
{
    auto *form = new QFormLayout;
    form->addRow(tr(LogoLabel), withBrowseButton(m_logo));
    form->addRow(tr(QrTextLabel), m_qrText);
    form->addRow(tr(QrImageLabel), withBrowseButton(m_qrImage));
    form->addRow(tr(CaptionLabel), m_qrCaption);
    form->addRow(m_number);
    form->addRow(tr(PhoneLabel), m_phone);
    form->addRow(tr(ClosingLabel), m_closing);
    form->addRow(m_bankCapitals);
    return form;
}

// Typing redraws the preview after a pause; a box ticked redraws it at once.
void ReceiptContentDialog::followChanges()
{
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(PreviewDelayMs);
    connect(m_previewTimer, &QTimer::timeout, this, &ReceiptContentDialog::updatePreview);
    // start() on a running timer begins the wait again, so keys at 0, 100 and 200 ms give one
    // preview at 450 ms. textChanged also reports setText, so a file picked with the browse button
    // is followed too.
    for (QLineEdit *field : {m_logo, m_qrText, m_qrImage, m_qrCaption, m_phone, m_closing})
        connect(field, &QLineEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    for (QCheckBox *box : {m_number, m_bankCapitals})
        connect(box, &QCheckBox::toggled, this, &ReceiptContentDialog::updatePreview);
}

ReceiptContentDialog::~ReceiptContentDialog() = default;

QLineEdit *ReceiptContentDialog::fileField(const QString &title)
{
    auto *field = new QLineEdit(this);
    // The field enters its form row inside a layout, and QFormLayout ties its label only to a
    // field that is a widget, so the name for assistive tools is set here.
    field->setAccessibleName(title);
    field->setClearButtonEnabled(true);
    return field;
}

// Serves both the preview and accept(), so what is kept is what the preview was asked to show.
ReceiptContent ReceiptContentDialog::content() const
{
    ReceiptContent content;
    // Blanks around a pasted path or text are dropped, and a field of blanks alone counts as
    // empty.
    content.logo = m_logo->text().trimmed();
    content.qrText = m_qrText->text().trimmed();
    content.qrImage = m_qrImage->text().trimmed();
    content.qrCaption = m_qrCaption->text().trimmed();
    content.number = m_number->isChecked();
    content.bankCapitals = m_bankCapitals->isChecked();
    // Set only when changed here: a file whose words were never set here keeps its keys.
    if (m_phone->text() != m_sample.phone)
        content.phone = m_phone->text();
    // Just the final text counts: words changed and then typed back as they were are not set.
    if (m_closing->text() != m_sample.closing)
        content.closing = m_closing->text();
    return content;
}

QString ReceiptContentDialog::previewProblem() const
{
    // isVisible() is also false while the dialog itself is not on screen, so the answer is
    // meaningful once it is shown.
    return m_problem->isVisible() ? m_problem->text() : QString();
}

void ReceiptContentDialog::updatePreview()
{
    // A ticked box comes here directly, perhaps while the timer still runs for an earlier key;
    // without the stop the same preview would be drawn twice.
    m_previewTimer->stop();
    // The roll stays where the user scrolled it: a change to the code shows at the code.
    const int scrolled = m_roll ? m_roll->verticalScrollBar()->value() : 0;
    // Deleting the view also takes it out of the layout. The pointer is cleared at once because
    // the work below can throw before a new view exists, and the next call would then delete the
    // old one again.
    delete m_roll;
    m_roll = nullptr;
    // Cleared before anything can throw, so that the lines of the earlier receipt do not stay
    // beside an error message.
    m_previewLines.clear();
    try {
        // A copy, since m_sample must keep the words the dialog opened with for content() to
        // compare with.
        ReceiptInput sample = m_sample;
        sample.phone = m_phone->text();
        sample.closing = m_closing->text();
        const PreparedReceipt prepared = PrepareReceipt(sample, content(), PaperDots(m_escpos));
        // The number the next receipt will most likely get: the journal gives it at the print.
        const QString text = prepared.text(m_escpos.columns, m_nextNumber);
        m_roll = RollView(text, m_font, m_escpos, prepared.pictures, m_previewLines, this);
        m_previewBox->addWidget(m_roll, 1);
        QScrollBar *scroll = m_roll->verticalScrollBar();
        // A scroll bar limits a value to its range, and a new view may get its full range only
        // when it is laid out, so the position is set now and once more from the event loop.
        scroll->setValue(scrolled);
        // The scroll bar is the timer's context object: if another preview deletes this view
        // first, the lambda is not run.
        QTimer::singleShot(0, scroll, [scroll, scrolled] { scroll->setValue(scrolled); });
        m_problem->hide();
    } catch (const XpError &e) {
        m_problem->setText(e.message());
        m_problem->show();
    }
}

void ReceiptContentDialog::setNextNumber(qint64 number)
{
    // The constructor has drawn a preview by now, so a new number needs another one to be seen.
    m_nextNumber = number;
    updatePreview();
}

void ReceiptContentDialog::accept()
{
    // Keeping comes first: if m_keep throws, QDialog::accept() is not reached, and the dialog
    // stays open with the fields as the user left them.
    RunGuarded([this] {
        m_keep(content());
        QDialog::accept();
    });
}
