/*
 * Converts typed amounts to whole fen and settles a sale in integers, so the total and the
 * tendered cash are rounded alike before they are compared and subtracted.
 */
#include "Tender.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <QCoreApplication>

#include <cmath>

namespace Tender {

namespace {

// Fen from a typed amount, refusing what no drawer holds.
qint64 fenOf(const QString &text)
{
    const double value = Conversions::StrToFloat(text);
    // Negated so that NaN is refused too; the bound keeps value * 100 well inside qint64.
    if (!(std::abs(value) < 1e15))
        throw XpError(Conversions::FloatErrorText(text));
    // Rounds, since truncating would lose a fen: 0.29 * 100 is just under 29.
    return std::llround(value * 100);
}

} // namespace

qint64 TotalFen(const QString &total)
{
    return fenOf(total);
}

PaymentLines Settle(qint64 totalFen, PaymentMethod method, const QString &tendered)
{
    PaymentLines lines{method, totalFen, 0};
    // For other methods the tendered text is never parsed, so a malformed one raises no error.
    if (method != PaymentMethod::Cash || tendered.trimmed().isEmpty())
        return lines;
    lines.tenderedFen = fenOf(tendered);
    if (lines.tenderedFen < totalFen)
        throw XpError(TooLittleText(lines.tenderedFen, totalFen));
    lines.changeFen = lines.tenderedFen - totalFen;
    return lines;
}

QString TooLittleText(qint64 tenderedFen, qint64 totalFen)
{
    return QCoreApplication::translate("Tender",
                                       "The cash tendered, %1, is less than the total, %2")
        .arg(Conversions::FormatFen(tenderedFen), Conversions::FormatFen(totalFen));
}

} // namespace Tender
