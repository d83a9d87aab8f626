/*
 * Turns the journal's shift figures into a slip that is shown live in the dialog and printed as an
 * X report or as the closing report. The constructor loads the figures with a float of 0; after
 * that, an edit of either box runs showFigures, which puts the typed float into m_figures and
 * composes the slip again. ShiftSlipFor fills the slip for the preview, the X report and the close
 * alike, so they share their arithmetic. accept reads the journal again, records the shift and
 * prints last.
 */
#include "ShiftDialog.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "entry/Tender.h"
#include "platform/Desktop.h"
#include "platform/KeyboardHabits.h"
#include "printing/Printing.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *Title = QT_TRANSLATE_NOOP("ShiftDialog", "交班");
constexpr const char *FloatLabel = QT_TRANSLATE_NOOP("ShiftDialog", "备用金：");
constexpr const char *CountedLabel = QT_TRANSLATE_NOOP("ShiftDialog", "实点现金：");
constexpr const char *DifferenceLabel = QT_TRANSLATE_NOOP("ShiftDialog", "差额：");
constexpr const char *XReportButton = QT_TRANSLATE_NOOP("ShiftDialog", "打印 X 报表");
constexpr const char *CloseButton = QT_TRANSLATE_NOOP("ShiftDialog", "确定交班");
constexpr const char *NotCounted
    = QT_TRANSLATE_NOOP("ShiftDialog", "Type the cash counted in the drawer");
constexpr const char *Closed = QT_TRANSLATE_NOOP(
    "ShiftDialog", "The shift is closed. The shift report could not be printed: %1");

// Blank text reads as "0", so an emptied float box means no float. countedFen filters out a blank
// box before calling this.
qint64 fenOf(const QString &text)
{
    return Tender::TotalFen(text.trimmed().isEmpty() ? u"0"_s : text);
}

} // namespace

// The float must already be in `figures`, because expectedFen() builds on it.
ShiftSlipInput ShiftSlipFor(const ShiftFigures &figures, const CounterContext &counter,
                            const QDateTime &at, std::optional<qint64> countedFen)
{
    ShiftSlipInput slip;
    slip.head = {counter.margins, counter.merchantName, at, counter.operatorName};
    // The presence of a count is what makes the slip a closing one; a count of 0 fen still closes.
    slip.closes = countedFen.has_value();
    const MoneyTotals &money = figures.money;
    slip.receipts = money.sales;
    slip.salesFen = money.salesFen;
    slip.voids = money.voids;
    slip.voidFen = money.voidFen;
    slip.refunds = money.refunds;
    slip.refundFen = money.refundFen;
    // One copy per sale is the receipt itself, so only the extra ones are shown: 10 sales with 13
    // copies give 3.
    slip.copies = money.copies - money.sales;
    slip.reprints = figures.reprints;
    for (const MethodTotal &method : money.methods)
        slip.methods.append({method.method, method.fen});
    slip.floatFen = figures.floatFen;
    slip.expectedFen = figures.expectedFen();
    slip.countedFen = countedFen;
    return slip;
}

// `printing` is kept by reference and must outlive the dialog. The 0 passed for the float is
// replaced once showFigures has read the float box.
ShiftDialog::ShiftDialog(Printing &printing, CounterContext counter, QWidget *parent)
    : QDialog(parent)
    , m_printing(printing)
    , m_counter(std::move(counter))
    , m_figures(printing.journal().shiftFigures(0))
{
    setWindowTitle(tr(Title));
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(u"shiftReport"_s);
    m_report->setReadOnly(true);
    m_report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_float = new QLineEdit(Conversions::FormatFen(m_figures.lastFloatFen), this);
    m_float->setObjectName(u"shiftFloat"_s);
    m_counted = new QLineEdit(this);
    m_counted->setObjectName(u"shiftCounted"_s);
    m_difference = new QLabel(this);
    m_difference->setObjectName(u"shiftDifference"_s);
    for (QLineEdit *box : {m_float, m_counted})
        KeepFirstLineOnPaste(box);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *close = buttons->addButton(tr(CloseButton), QDialogButtonBox::AcceptRole);
    close->setObjectName(u"shiftClose"_s);
    QPushButton *xReport = buttons->addButton(tr(XReportButton), QDialogButtonBox::ActionRole);
    xReport->setObjectName(u"xReport"_s);
    // Buttons in a dialog are auto-default unless told otherwise. With this off, Enter cannot pick
    // the X report as the dialog's default button.
    xReport->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(tr(FloatLabel), m_float);
    form->addRow(tr(CountedLabel), m_counted);
    form->addRow(tr(DifferenceLabel), m_difference);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_report, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, 560);

    // The float box was filled before these connections, so nothing has been drawn yet; the direct
    // call to showFigures below draws the first report.
    connect(m_float, &QLineEdit::textChanged, this, &ShiftDialog::showFigures);
    connect(m_counted, &QLineEdit::textChanged, this, &ShiftDialog::showFigures);
    connect(xReport, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { printXReport(); }); });
    connect(buttons, &QDialogButtonBox::accepted, this, &ShiftDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ShiftDialog::reject);
    showFigures();
    m_counted->setFocus(Qt::OtherFocusReason);
}

qint64 ShiftDialog::floatFen() const
{
    return fenOf(m_float->text());
}

// An empty box is kept apart from a typed 0: the first means not counted yet, the second an empty
// drawer.
std::optional<qint64> ShiftDialog::countedFen() const
{
    if (m_counted->text().trimmed().isEmpty())
        return std::nullopt;
    return fenOf(m_counted->text());
}

void ShiftDialog::showFigures()
{
    // A box that does not read, as can happen halfway through typing, shows "-" for the difference
    // and leaves the last good report in place.
    try {
        m_figures.floatFen = floatFen();
        const std::optional<qint64> counted = countedFen();
        // Negative means cash is missing: 95000 fen counted against 100000 expected gives -5000.
        m_difference->setText(counted ? Conversions::FormatFen(*counted - m_figures.expectedFen())
                                      : QString());
        ShiftSlipInput slip
            = ShiftSlipFor(m_figures, m_counter, QDateTime::currentDateTime(), counted);
        // Only this copy on screen loses its margins; the printed slips keep those of m_counter.
        slip.head.margins = {u"0"_s, u"0"_s, u"0"_s};
        m_report->setPlainText(ComposeShiftSlip(slip).remove(u'\r'));
    } catch (const XpError &) {
        m_difference->setText(u"-"_s);
    }
}

// A count already typed is left out, since nullopt makes a slip that does not close. A float that
// does not read throws before anything is printed.
void ShiftDialog::printXReport()
{
    m_figures.floatFen = floatFen();
    const ShiftSlipInput slip
        = ShiftSlipFor(m_figures, m_counter, QDateTime::currentDateTime(), std::nullopt);
    m_printing.printUnrecorded(ComposeShiftSlip(slip), m_counter.font, m_counter.escpos);
}

// The close is recorded first: a report that cannot be printed is said, and the shift stays
// closed, its figures in the journal.
void ShiftDialog::accept()
{
    // Both boxes are read before the journal is written, so a bad or missing entry records
    // nothing.
    try {
        m_figures.floatFen = floatFen();
        const std::optional<qint64> counted = countedFen();
        if (!counted)
            throw XpError(tr(NotCounted));
        // The figures as they stand now: a sale may have been printed since the box opened.
        ShiftFigures now = m_printing.journal().shiftFigures(m_figures.floatFen);
        // One time serves both the journal record and the slip, so the two agree.
        const QDateTime at = QDateTime::currentDateTime();
        m_printing.recordShift(
            {at, m_counter.operatorName, now.floatFen, now.expectedFen(), *counted});
        m_figures = now;
        const QString report = ComposeShiftSlip(ShiftSlipFor(now, m_counter, at, counted));
        // The shift is already recorded here. Letting this error reach the outer handler would
        // keep the dialog open, and confirming again would record a second close.
        try {
            m_printing.printUnrecorded(report, m_counter.font, m_counter.escpos);
        } catch (const XpError &e) {
            ShowStandardError(tr(Closed).arg(e.message()));
        }
    } catch (...) {
        // Returning without QDialog::accept keeps the dialog open with the typed text still in its
        // boxes.
        ShowEscapedError(std::current_exception());
        return;
    }
    QDialog::accept();
}
