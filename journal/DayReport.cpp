/*
 * Turns a day's raw figures into what a day's view shows: a receipt's number, its correction mark
 * and the day's totals. SummarizeDay folds the operator groups into one summary and leaves adding
 * up the corrections to SummarizeMoney.
 */
#include "DayReport.h"

#include "base/Conversions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The digits a receipt's number shows at least in the shop's view, as a till numbers them.
constexpr int NumberDigits = 6;

} // namespace

QString DayRow::numberText() const
{
    if (till == 0)
        return QString::number(number);
    return u"%1-%2"_s.arg(till).arg(number, NumberDigits, 10, QChar(u'0'));
}

QString CorrectionMark(bool voided, qint64 refundedFen)
{
    // A void outranks refunds: a receipt with both shows only the void mark.
    if (voided)
        return u"已作废"_s;
    if (refundedFen != 0)
        return u"已退货 "_s + Conversions::FormatFen(refundedFen);
    return QString();
}

DaySummary SummarizeDay(const QList<OperatorTotal> &groups, qint64 reprints,
                        const QList<MoneyGroup> &corrections, const QList<ShiftClose> &shifts)
{
    DaySummary summary;
    summary.reprints = reprints;
    summary.shifts = shifts;
    const MoneyTotals money = SummarizeMoney(corrections);
    summary.voids = money.voids;
    summary.voidFen = money.voidFen;
    summary.refunds = money.refunds;
    summary.refundFen = money.refundFen;
    // Groups A 2/500, B 1/300, A 1/200 give 4 receipts and 1000 fen, with operators A 3/700, then
    // B 1/300. Appending at first sight keeps that order.
    for (const OperatorTotal &group : groups) {
        summary.receipts += group.receipts;
        summary.totalFen += group.totalFen;
        const auto known = std::find_if(
            summary.operators.begin(), summary.operators.end(),
            [&](const OperatorTotal &op) { return op.operatorName == group.operatorName; });
        if (known == summary.operators.end()) {
            summary.operators.append(group);
        } else {
            known->receipts += group.receipts;
            known->totalFen += group.totalFen;
        }
    }
    return summary;
}
