/*
 * Composes the till's refund, void and shift slips as text. Each composer builds a local Slip,
 * whose constructor converts the margins and writes the merchant's name, then adds lines in print
 * order and returns the text from finish. Refunded amounts, and the shift's voided ones, are
 * expected as positive fen and get their minus sign only here, while the void slip prints its
 * total as given. No state outlives a call.
 */
#include "MoneySlips.h"

#include "Capitals.h"
#include "Receipt.h"
#include "ReceiptLayout.h"
#include "TextWidth.h"

#include "base/Concat.h"
#include "base/CodePage.h"
#include "base/Conversions.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace ReceiptLayout;

namespace {

// The slips' fixed texts; labels use ASCII colons, as on the receipt.
constexpr QStringView RefundTitle = u"退货单";
constexpr QStringView VoidTitle = u"作废";
constexpr QStringView ShiftTitle = u"交班单";
constexpr QStringView XReportTitle = u"X 报表(未交班)";
// No colon, unlike the labels around it: it stands in the middle of the void slip's title line,
// before the number.
constexpr QStringView NumberLabel = u"小票号";
constexpr QStringView OriginalLabel = u"原小票号:";
constexpr QStringView TimeLabel = u"时间:";
constexpr QStringView OperatorLabel = u"开票员:";
constexpr QStringView RefundTotalLabel = u"退款合计:";
constexpr QStringView RefundCapitalsLabel = u"退款大写:";
constexpr QStringView RefundMethodLabel = u"退款方式:";
constexpr QStringView TotalLabel = u"合计:";
constexpr QStringView ReasonLabel = u"原因:";
constexpr QStringView ReceiptsLabel = u"小票数:";
constexpr QStringView SalesLabel = u"销售:";
constexpr QStringView VoidsLabel = u"作废:";
constexpr QStringView RefundsLabel = u"退货:";
constexpr QStringView NetLabel = u"净额:";
constexpr QStringView CopiesLabel = u"副本:";
constexpr QStringView ReprintsLabel = u"重打:";
constexpr QStringView FloatLabel = u"备用金:";
constexpr QStringView ExpectedLabel = u"应有现金:";
constexpr QStringView CountedLabel = u"实点现金:";
constexpr QStringView DifferenceLabel = u"差额:";
constexpr int NumberDigits = 6;

// Pads with zeros and never cuts: 123 gives 000123, while 1234567 keeps its seven digits.
QString numberText(qint64 number)
{
    return QString::number(number).rightJustified(NumberDigits, u'0');
}

QString timeText(const QDateTime &at)
{
    return Concat({FormatInvoiceDate(at.date()), u" ", at.time().toString(u"HH:mm:ss"_s)});
}

// Yuan and fen apart, as the day summary writes capitals.
QString capitalsOf(qint64 fen)
{
    // 12345 fen gives 123 + 0.45. The first division is on integers, so the yuan part is whole
    // before it becomes a double.
    return AmountInCapitals(double(fen / 100) + double(fen % 100) / 100.0);
}

// A slip being written: the margin's spaces before every line but the merchant's.
class Slip
{
public:
    // `convertFigures` is handed to ConvertMargins, so whatever it captures must be ready before
    // the Slip is constructed.
    Slip(const SlipHead &head, const std::function<void()> &convertFigures = {})
        : m_margins(ConvertMargins(head.margins, convertFigures))
        , m_prefix(Prefix(m_margins.leadingSpaces))
    {
        m_out += BlankUnits(m_margins.blankBefore);
        m_out += Concat({head.merchantName, LineBreak});
    }

    void line(const QString &text) { m_out += Concat({m_prefix, text, LineBreak}); }
    // A label on the left, its figure at the slip's right edge.
    void figure(QStringView label, const QString &value)
    {
        // Measured in code page bytes, not characters: 退款合计: takes 4 x 2 + 1 = 9, which leaves 23
        // for the figure. A label of 32 bytes or more still gets a width of 1, never zero or less.
        const int room = SlipWidth - int(CodePage::AnsiLength(label.toString()));
        line(Concat({label, PadToWidth(value, std::max(room, 1), u' ', TextAlign::Right)}));
    }
    void rule() { line(QString(SlipWidth, u'*')); }
    void head(const SlipHead &head)
    {
        line(Concat({TimeLabel, timeText(head.at)}));
        line(Concat({OperatorLabel, head.operatorName}));
    }
    // Call once, after the last line: each call appends the trailing blank units again.
    QString finish()
    {
        m_out += BlankUnits(m_margins.blankAfter);
        return m_out;
    }

private:
    // Must stay declared before m_prefix, which is initialised from it; members are initialised in
    // declaration order.
    MarginCounts m_margins;
    QString m_prefix;
    QString m_out;
};

} // namespace

QString ComposeRefundSlip(const RefundSlipInput &input)
{
    // Summed before the Slip exists, because the callback given to its constructor reads the total
    // by reference.
    qint64 total = 0;
    for (const RefundSlipInput::Line &line : input.lines)
        total += line.amountFen;
    QString capitals;
    Slip slip(input.head, [&] { capitals = capitalsOf(total); });
    slip.line(RefundTitle.toString());
    slip.line(Concat({OriginalLabel, numberText(input.receipt)}));
    slip.head(input.head);
    slip.rule();
    for (const RefundSlipInput::Line &line : input.lines) {
        slip.line(line.product);
        // The minus before the quantity is literal text, so `quantity` must come without a sign.
        // Price 5.00, quantity 2 and 1000 fen give "5.00 x -2 = " and then -1000 fen formatted.
        const QString figures = Concat({line.unitPrice, u" x -", line.quantity, u" = ",
                                        Conversions::FormatFen(-line.amountFen)});
        slip.line(PadToWidth(figures, SlipWidth, u' ', TextAlign::Right));
    }
    slip.rule();
    slip.figure(RefundTotalLabel, Conversions::FormatFen(-total));
    // Made from the positive total, so the words carry no minus although the figure above does.
    slip.line(Concat({RefundCapitalsLabel, capitals, WholeMark}));
    slip.line(Concat({RefundMethodLabel, PaymentMethodName(input.method)}));
    return slip.finish();
}

QString ComposeVoidSlip(const VoidSlipInput &input)
{
    Slip slip(input.head);
    slip.line(Concat({VoidTitle, u" ", NumberLabel, u" ", numberText(input.receipt)}));
    slip.rule();
    slip.figure(TotalLabel, Conversions::FormatFen(input.totalFen));
    slip.line(Concat({ReasonLabel, input.reason}));
    // Time and operator close this slip, where the other two put them under the title.
    slip.head(input.head);
    slip.rule();
    return slip.finish();
}

QString ComposeShiftSlip(const ShiftSlipInput &input)
{
    using Conversions::FormatFen;
    Slip slip(input.head);
    slip.line((input.closes ? ShiftTitle : XReportTitle).toString());
    slip.head(input.head);
    slip.rule();
    slip.figure(ReceiptsLabel, QString::number(input.receipts));
    slip.figure(SalesLabel, FormatFen(input.salesFen));
    // Count and negated amount share one figure: 2 voids of 1500 fen in all print "2 / " and then
    // -1500 fen formatted.
    slip.figure(VoidsLabel,
                Concat({QString::number(input.voids), u" / ", FormatFen(-input.voidFen)}));
    slip.figure(RefundsLabel,
                Concat({QString::number(input.refunds), u" / ", FormatFen(-input.refundFen)}));
    // Sales must therefore still include what was voided or refunded: 100000 - 1500 - 2500 = 96000
    // fen.
    slip.figure(NetLabel, FormatFen(input.salesFen - input.voidFen - input.refundFen));
    slip.figure(CopiesLabel, QString::number(input.copies));
    slip.figure(ReprintsLabel, QString::number(input.reprints));
    slip.rule();
    // Printed in the order given. The joined label is a temporary that `figure` sees through a
    // view, valid only until that call returns.
    for (const auto &[method, fen] : input.methods)
        slip.figure(Concat({PaymentMethodName(method), u":"}), FormatFen(fen));
    slip.rule();
    slip.figure(FloatLabel, FormatFen(input.floatFen));
    slip.figure(ExpectedLabel, FormatFen(input.expectedFen));
    // Tests whether a count was made, not its value: a drawer counted at 0 still prints both
    // lines. Expected 50000 and counted 49800 give -200 fen, so a shortage is negative.
    if (input.countedFen) {
        slip.figure(CountedLabel, FormatFen(*input.countedFen));
        slip.figure(DifferenceLabel, FormatFen(*input.countedFen - input.expectedFen));
    }
    slip.rule();
    return slip.finish();
}
