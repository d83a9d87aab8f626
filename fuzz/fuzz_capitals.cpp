// AmountInCapitals on arbitrary doubles: eight bytes are the double itself, any other input
// is read as a decimal text. It throws only for infinity, NaN and a yuan part of 10^17 and
// more; otherwise the text uses only the capital numerals and their units, ends in 元, 角 or
// 分, and reads back, by an independent reading, to the amount rounded to cents.

#include "FuzzSupport.h"

#include "base/Error.h"
#include "receipt/Capitals.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using u64 = unsigned long long;
using u128 = unsigned __int128;

// |amount| in cents, rounded half away from zero, computed exactly from the double's bits;
// nothing for amounts of 10^19 cents and more.
std::optional<u64> exactCents(double amount)
{
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(amount), &exponent); // in [0.5, 1)
    const u64 mantissa = u64(std::ldexp(fraction, 53));               // amount = m * 2^(e-53)
    const int shift = exponent - 53;
    const u128 scaled = u128(mantissa) * 100;
    u128 cents = 0;
    if (mantissa == 0) {
        cents = 0;
    } else if (shift >= 0) {
        if (shift > 64)
            return std::nullopt;
        cents = scaled << shift; // below 2^124
    } else if (-shift >= 100) {
        cents = 0;
    } else {
        const u128 whole = scaled >> -shift;
        const u128 rest = scaled - (whole << -shift);
        const u128 half = u128(1) << (-shift - 1);
        cents = rest >= half ? whole + 1 : whole;
    }
    if (cents >= u128(10'000'000'000'000'000'000ull))
        return std::nullopt;
    return u64(cents);
}

const QString Digits = QStringLiteral(u"零壹贰叁肆伍陆柒捌玖");

// Reads the capitals back to cents, right to left: 拾佰仟 scale the digit before them, 万 and
// 亿 scale everything to their left until the next larger unit (万亿 is 10^12, 亿亿 10^16).
std::optional<u64> readCapitals(QString text, bool *negative)
{
    *negative = text.startsWith(u'负');
    if (*negative)
        text.remove(0, 1);
    u64 value = 0, place = 1, base = 1, yiBase = 1;
    u64 unit = 0; // the cents a digit is worth at the end: 100 for yuan, 10 for 角, 1 for 分
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == u'分') {
            unit = 1;
        } else if (c == u'角') {
            unit = 10;
        } else if (c == u'元') {
            unit = 100;
        } else if (c == u'拾' || c == u'佰' || c == u'仟') {
            place = c == u'拾' ? 10 : c == u'佰' ? 100 : 1000;
        } else if (c == u'万') {
            base = yiBase * 10'000;
            place = 1;
        } else if (c == u'亿') {
            yiBase = yiBase == 1 ? 100'000'000 : yiBase * 100'000'000;
            base = yiBase;
            place = 1;
        } else if (const qsizetype d = Digits.indexOf(c); d > 0) {
            if (unit == 0 || (unit != 100 && (place != 1 || base != 1)))
                return std::nullopt;
            value += u64(d) * place * base * unit;
            place = 1;
        } else if (d != 0) {
            return std::nullopt; // not a capital at all
        }
    }
    return value;
}

void check(double amount)
{
    QString text;
    try {
        text = AmountInCapitals(amount);
    } catch (const XpError &e) {
        Check(!std::isfinite(amount) || !exactCents(amount),
              "AmountInCapitals refused an amount it can write",
              {QString::number(amount, 'g', 17), e.message()});
        return;
    } catch (...) {
        Fail("AmountInCapitals threw something other than XpError",
             {QString::number(amount, 'g', 17)});
    }
    const QString shown = QString::number(amount, 'g', 17) + QStringLiteral(" -> ") + text;
    Check(std::isfinite(amount), "infinity or NaN was written", {shown});
    const auto cents = exactCents(amount);
    Check(cents.has_value(), "an amount of 10^17 yuan or more was written", {shown});

    static const QString Allowed = QStringLiteral(u"负零壹贰叁肆伍陆柒捌玖拾佰仟万亿元角分");
    for (QChar c : text)
        Check(Allowed.contains(c), "a character outside the capitals", {shown});
    Check(text.endsWith(u'元') || text.endsWith(u'角') || text.endsWith(u'分'),
          "the text does not end in 元, 角 or 分", {shown});
    Check(text.lastIndexOf(u'负') <= 0, "负 inside the text", {shown});
    Check(!text.contains(QStringLiteral(u"零零")), "two 零 in a row", {shown});
    Check(!text.contains(QStringLiteral(u"零元")) || text == QStringLiteral(u"零元"),
          "零 before 元", {shown});
    Check(text.count(u'元') <= 1 && text.count(u'角') <= 1 && text.count(u'分') <= 1,
          "a unit of money twice", {shown});

    bool negative = false;
    const auto read = readCapitals(text, &negative);
    Check(read.has_value(), "the capitals do not read as a number", {shown});
    Check(*read == *cents, "the capitals read back to another amount",
          {shown, QStringLiteral("cents %1, read %2").arg(*cents).arg(*read)});
    Check(negative == (amount < 0 && *cents != 0), "the sign is wrong", {shown});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    double amount = 0;
    if (size == sizeof amount) {
        std::memcpy(&amount, data, sizeof amount);
    } else {
        const std::string text(reinterpret_cast<const char *>(data), size);
        amount = std::strtod(text.c_str(), nullptr);
    }
    check(amount);
    return 0;
}
