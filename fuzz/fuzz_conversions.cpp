// The number conversions on arbitrary text, under locales with different decimal separators.
// A conversion that succeeds gives a finite number, the throwing and the non-throwing forms
// agree, and every text the program writes for a number reads back to that number.

#include "FuzzSupport.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Conversions;

namespace {

const char *const Locales[] = {"C", "zh_CN", "de_DE", "fr_FR", "ar_EG"};

QString number(double v)
{
    return QString::number(v, 'g', 17);
}

double ulp(double v)
{
    const double a = std::fabs(v);
    return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

// A text the program wrote for v must read back, and close to v.
void checkWritten(const QString &written, double v, double tolerance, const char *what)
{
    double back = 0;
    Check(TryStrToFloat(written, &back), what, {number(v), Escaped(written)});
    Check(std::fabs(back - v) <= tolerance, what,
          {QStringLiteral("value ") + number(v), QStringLiteral("text ") + Escaped(written),
           QStringLiteral("back ") + number(back)});
}

void checkDouble(double v)
{
    const QString money = FormatMoney(v);
    Check(money != QStringLiteral("-0.00") && !money.startsWith(QStringLiteral("-0,00"))
              && money.size() >= 4,
          "FormatMoney wrote a negative zero or no cents", {number(v), money});
    checkWritten(money, v, 0.005 + 2 * ulp(v), "FormatMoney does not read back");
    // 15 significant digits: within half a unit of the 15th digit.
    checkWritten(FormatGeneral(v), v, std::fabs(v) * 1e-14 + 1e-300,
                 "FormatGeneral does not read back");
}

void checkText(const QString &text)
{
    double v = 0;
    const bool isFloat = TryStrToFloat(text, &v);
    try {
        const double thrown = StrToFloat(text);
        Check(isFloat && std::memcmp(&thrown, &v, sizeof v) == 0,
              "StrToFloat and TryStrToFloat disagree", {Escaped(text), number(thrown)});
    } catch (const XpError &e) {
        Check(!isFloat, "StrToFloat threw on a number", {Escaped(text), e.message()});
        Check(e.message() == FloatErrorText(text), "wrong float error text", {e.message()});
    }
    if (isFloat) {
        Check(std::isfinite(v), "a float conversion gave infinity or NaN", {Escaped(text)});
        checkDouble(v);
    }

    int i = 0;
    const bool isInt = TryStrToInt(text, &i);
    try {
        const int thrown = StrToInt(text);
        Check(isInt && thrown == i, "StrToInt and TryStrToInt disagree", {Escaped(text)});
    } catch (const XpError &e) {
        Check(!isInt, "StrToInt threw on an integer", {Escaped(text), e.message()});
        Check(e.message() == IntegerErrorText(text), "wrong integer error text", {e.message()});
    }
    if (isInt) {
        int back = 0;
        Check(TryStrToInt(QString::number(i), &back) && back == i,
              "an integer's decimal text does not read back", {Escaped(text)});
        const QString hex = u'$' + QString::number(quint32(i), 16);
        Check(TryStrToInt(hex, &back) && back == i, "an integer's hexadecimal does not read back",
              {Escaped(text), hex});
        // Every integer is a float too, and reads as the same value.
        double asFloat = 0;
        if (!text.contains(u'$') && !text.contains(u'x') && !text.contains(u'X'))
            Check(TryStrToFloat(text, &asFloat) && asFloat == i,
                  "a decimal integer does not read as the same float", {Escaped(text)});
    }
}

} // namespace

// First byte: the locale (low bits) and whether the rest is text or a raw double (bit 7).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *current = nullptr;
    const char *locale = Locales[(data[0] & 0x7F) % std::size(Locales)];
    if (locale != current) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        current = locale;
    }
    if (data[0] & 0x80) {
        double v = 0;
        std::memcpy(&v, data + 1, std::min(size - 1, sizeof v));
        if (std::isfinite(v))
            checkDouble(v);
        return 0;
    }
    checkText(TextFromBytes(data + 1, size - 1));
    return 0;
}
