#include "Capitals.h"

#include "base/Concat.h"
#include "base/Error.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<QStringView, 10> CapitalDigits = {
    u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖",
};

// Units inside a four-digit section, by position modulo 4.
constexpr std::array<QStringView, 4> SectionPlaceUnits = {QStringView(), u"拾", u"佰", u"仟"};

constexpr QStringView Wan = u"万";
constexpr QStringView Yi = u"亿";
constexpr QStringView Ling = u"零";
constexpr QStringView Yuan = u"元";
constexpr QStringView Jiao = u"角";
constexpr QStringView Fen = u"分";
constexpr QStringView Negative = u"负";
constexpr QStringView Whole = u"整";

constexpr quint64 YuanLimit = 100'000'000'000'000'000ull; // 10^17

// Exact products of a double and 100 need 60 significant bits.
static_assert(std::numeric_limits<long double>::digits >= 60,
              "rounding to cents relies on an extended long double");

// Position 4, 12, ... carry 万; 8, 16 carry 亿, so 10^12 is 万亿 and 10^16 亿亿.
QStringView unitAt(int position)
{
    if (position % 4 != 0)
        return SectionPlaceUnits[position % 4];
    if (position == 0)
        return SectionPlaceUnits[0];
    return position % 8 == 0 ? Yi : Wan;
}

QString errorText(double amount)
{
    return QCoreApplication::translate(
               "Capitals", "The amount %1 cannot be written in Chinese capital numerals")
        .arg(QString::number(amount, 'g', 17));
}

// The yuan part spelled digit by digit from the units upward. A zero run between non-zero
// digits gives one 零; a zero on a section boundary places the section's unit instead, and
// no 零 follows it. 万 is left out when its whole section is zero (壹亿零伍元, not 壹亿万零伍元);
// 亿 always stands once anything above it is non-zero.
// In the bank's form (`bank`), a run of zeros that reaches a section boundary from above gives
// one 零 after the section's unit as well: 壹佰万零贰仟.
QString yuanText(quint64 yuan, bool bank = false)
{
    QString result;
    bool zeroPlaced = true; // only zeros so far, or a 零/section unit since the last digit
    int position = 0;
    quint64 rest = yuan;
    do {
        const int digit = int(rest % 10);
        if (digit != 0) {
            zeroPlaced = false;
            result.prepend(unitAt(position));
            result.prepend(CapitalDigits[digit]);
        } else {
            if (position > 0 && position % 4 == 0) {
                const bool isYi = position % 8 == 0;
                if (isYi || rest % 10000 != 0) {
                    if (bank && !zeroPlaced)
                        result.prepend(Ling);
                    zeroPlaced = true;
                    result.prepend(unitAt(position));
                }
            }
            if (!zeroPlaced) {
                zeroPlaced = true;
                result.prepend(Ling);
            }
        }
        rest /= 10;
        ++position;
    } while (rest != 0);
    return result;
}

// The amount in whole cents (fen), rounded halves away from zero; its sign is the caller's.
quint64 absoluteCents(double amount)
{
    if (!std::isfinite(amount))
        throw XpError(errorText(amount));
    // Rounded to cents first, so 1.999 reads 贰元 and not 壹元.
    const long double cents = std::round(std::fabs(static_cast<long double>(amount)) * 100.0L);
    if (cents >= static_cast<long double>(YuanLimit) * 100.0L)
        throw XpError(errorText(amount));
    return static_cast<quint64>(cents);
}

} // namespace

QString AmountInBankCapitals(double amount)
{
    const quint64 totalCents = absoluteCents(amount);
    const quint64 yuan = totalCents / 100;
    const int jiao = int(totalCents % 100 / 10);
    const int fen = int(totalCents % 10);

    QString result;
    if (amount < 0 && totalCents != 0)
        result += Negative;
    if (totalCents == 0)
        return Concat({result, CapitalDigits[0], Yuan, Whole});
    if (yuan != 0)
        result += Concat({yuanText(yuan, true), Yuan});
    if (jiao == 0 && fen == 0)
        return Concat({result, Whole});
    if (jiao != 0)
        result += Concat({CapitalDigits[jiao], Jiao});
    else if (yuan != 0)
        result += Ling;
    if (fen != 0)
        result += Concat({CapitalDigits[fen], Fen});
    return result;
}

qint64 AmountInFen(double amount)
{
    const auto cents = qint64(absoluteCents(amount));
    return amount < 0 ? -cents : cents;
}

QString AmountInCapitals(double amount)
{
    const quint64 totalCents = absoluteCents(amount);
    const quint64 yuan = totalCents / 100;
    const int jiao = int(totalCents % 100 / 10);
    const int fen = int(totalCents % 10);

    QString result;
    if (amount < 0 && totalCents != 0)
        result += Negative;

    if (yuan == 0 && totalCents == 0)
        return Concat({result, CapitalDigits[0], Yuan});
    if (yuan != 0)
        result += Concat({yuanText(yuan), Yuan});
    if (jiao != 0)
        result += Concat({CapitalDigits[jiao], Jiao});
    if (fen != 0)
        result += Concat({CapitalDigits[fen], Fen});
    return result;
}
