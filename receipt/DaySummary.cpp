#include "DaySummary.h"

#include "Capitals.h"
#include "Receipt.h"
#include "ReceiptLayout.h"
#include "TextWidth.h"

#include "base/Concat.h"
#include "base/Conversions.h"

using namespace Qt::StringLiterals;
using namespace ReceiptLayout;

namespace {

// The summary's fixed texts. Labels use ASCII colons, as on the receipt.
constexpr QStringView TitleLabel = u"日结";
constexpr QStringView ReceiptCountLabel = u"小票数: ";
constexpr QStringView TotalLabel = u"合计: ";
constexpr QStringView UnnamedOperator = u"(未填)";
constexpr QStringView VoidsLabel = u"作废: ";
constexpr QStringView RefundsLabel = u"退货: ";
constexpr QStringView NetLabel = u"净额: ";
constexpr QStringView ShiftLabel = u"交班 ";
constexpr QStringView ExpectedLabel = u" 应有 ";
constexpr QStringView CountedLabel = u" 实点 ";

// An operator line fills the rule's width: the name, then the count and the sum right-aligned;
// longer texts push the line further right.
constexpr int NameWidth = 20;
constexpr int CountWidth = 8;
constexpr int SumWidth = 14;
static_assert(NameWidth + CountWidth + SumWidth == RuleWidth);
static_assert(RuleStars.size() == RuleWidth);

// Right-aligned in `width` bytes, with at least one space before it so that a long name or
// figure never runs into the next.
QString column(const QString &figure, int width)
{
    return PadToWidth(u" "_s + figure, width, u' ', TextAlign::Right);
}

// Yuan and fen apart: the yuan stay exact in the double, and the fen are the nearest cents.
QString capitalsOf(qint64 fen)
{
    const qint64 yuan = fen / 100;
    const qint64 cents = fen % 100;
    return AmountInCapitals(double(yuan) + double(cents) / 100.0);
}

} // namespace

QString ComposeDaySummary(const DaySummaryInput &input)
{
    // The same boxes in the same order as the receipt: the first bad one is reported.
    const bool corrected = input.voids != 0 || input.refunds != 0;
    const qint64 netFen = input.totalFen - input.voidFen - input.refundFen;
    QString capitals;
    const MarginCounts margins
        = ConvertMargins(input.margins, [&] { capitals = capitalsOf(netFen); });

    const QString prefix = Prefix(margins.leadingSpaces);
    const QString rule = Concat({prefix, RuleStars, LineBreak});

    QString out;
    out += BlankUnits(margins.blankBefore);
    out += Concat({input.merchantName, LineBreak});
    out += Concat({prefix, TitleLabel, u" ", FormatInvoiceDate(input.day), LineBreak});
    out += rule;
    out += Concat({prefix, ReceiptCountLabel, QString::number(input.receipts), LineBreak});
    out += Concat({prefix, TotalLabel, Conversions::FormatFen(input.totalFen), LineBreak});
    for (const DaySummaryInput::Operator &op : input.operators) {
        const QString name = op.name.isEmpty() ? UnnamedOperator.toString() : op.name;
        out += Concat({prefix, PadToWidth(name, NameWidth, u' ', TextAlign::Left),
                       column(QString::number(op.receipts), CountWidth),
                       column(Conversions::FormatFen(op.totalFen), SumWidth), LineBreak});
    }
    if (corrected) {
        out += Concat({prefix, PadToWidth(VoidsLabel.toString(), NameWidth, u' ', TextAlign::Left),
                       column(QString::number(input.voids), CountWidth),
                       column(Conversions::FormatFen(-input.voidFen), SumWidth), LineBreak});
        out += Concat({prefix,
                       PadToWidth(RefundsLabel.toString(), NameWidth, u' ', TextAlign::Left),
                       column(QString::number(input.refunds), CountWidth),
                       column(Conversions::FormatFen(-input.refundFen), SumWidth), LineBreak});
        out += Concat({prefix, NetLabel, Conversions::FormatFen(netFen), LineBreak});
    }
    for (const DaySummaryInput::Shift &shift : input.shifts) {
        out += Concat({prefix, ShiftLabel, shift.time.left(5), u" ", shift.operatorName,
                       ExpectedLabel, Conversions::FormatFen(shift.expectedFen), CountedLabel,
                       Conversions::FormatFen(shift.countedFen), LineBreak});
    }
    out += rule;
    out += Concat({prefix, TotalCapitalsLabel, capitals, WholeMark, LineBreak});
    out += BlankUnits(margins.blankAfter);
    return out;
}
