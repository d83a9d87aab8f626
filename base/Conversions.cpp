/*
 * Writes numbers as text and reads them back, strictly and with one decimal separator taken from
 * the default QLocale at each call. The two formatters of doubles let Qt write a "." and then swap
 * in that separator. The parsers walk the text by hand and accept it only if every character is
 * used up. StrToFloat and StrToInt wrap the Try functions and turn a false into an XpError quoting
 * the text; on failure the Try functions leave *value untouched.
 */
#include "Conversions.h"

#include "Concat.h"
#include "Error.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <string>

namespace Conversions {

namespace {

QChar decimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.front();
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ASCII digits only, unlike QChar::isDigit, because callers narrow the character to char or
// subtract '0' from it.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

QString FloatErrorText(const QString &text)
{
    return QCoreApplication::translate("Conversions", "'%1' is not a valid floating point value")
        .arg(text);
}

QString IntegerErrorText(const QString &text)
{
    return QCoreApplication::translate("Conversions", "''%1'' is not a valid integer value")
        .arg(text);
}

QString FormatMoney(double value)
{
    QString text = QString::number(value, 'f', 2);
    // A small negative such as -0.004 rounds to "-0.00"; the sign is dropped before the separator
    // changes, while the text still has a ".".
    if (text == u"-0.00")
        text = QStringLiteral("0.00");
    const QChar sep = decimalSeparator();
    if (sep != u'.')
        text.replace(u'.', sep);
    return text;
}

QString FormatFen(qint64 fen)
{
    // The magnitude unsigned, so that the most negative sum has one too.
    const quint64 magnitude = fen < 0 ? 0 - quint64(fen) : quint64(fen);
    QString point = QLocale().decimalPoint();
    if (point.isEmpty())
        point = QStringLiteral(".");
    // The remainder is padded to two places: -1205 gives "-", 12 and "05", so "-12.05"; unpadded
    // it would read "-12.5".
    return Concat({fen < 0 ? u"-" : u"", QString::number(magnitude / 100), point,
                   QString::number(magnitude % 100).rightJustified(2, u'0')});
}

QString FormatGeneral(double value)
{
    // Within a few units of the largest double, 15 digits round up past it and the text would
    // overflow when read; 17 digits read back exactly.
    constexpr double Largest15Digits = 1.79769313486231e308;
    QString text = QString::number(value, 'g', std::fabs(value) > Largest15Digits ? 17 : 15);
    const QChar sep = decimalSeparator();
    if (sep != u'.')
        text.replace(u'.', sep);
    return text;
}

bool TryStrToFloat(const QString &text, double *value)
{
    const QChar sep = decimalSeparator();
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    std::string ascii; // normalised for strtod: '.' as separator, C locale
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ascii += char(text[i++].unicode());
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        ascii += char(text[i++].unicode());
        ++digits;
    }
    if (i < n && text[i] == sep) {
        ascii += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            ascii += char(text[i++].unicode());
            ++digits;
        }
    }
    // Digits on both sides of the separator count together, so with "." as separator ".5" and "5."
    // pass but "." alone does not.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii += char(text[i++].unicode());
        int expDigits = 0;
        while (i < n && isDigit(text[i])) {
            ascii += char(text[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    // Anything left over refuses the whole text, including a grouping mark or a second separator.
    if (i != n)
        return false;
    char *end = nullptr;
    const double result = std::strtod(ascii.c_str(), &end);
    // An overflowing exponent such as 1e999 comes back from strtod as infinity and is refused
    // here.
    if (!std::isfinite(result))
        return false;
    *value = result;
    return true;
}

double StrToFloat(const QString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, &value))
        throw XpError(FloatErrorText(text));
    return value;
}

bool TryStrToInt(const QString &text, int *value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    bool hex = false;
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Refuses an empty text and a bare sign or prefix such as "-" or "$".
    if (i == n)
        return false;
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (d < 0)
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(d);
        // Checked after each digit, so magnitude is below 2^32 before the next multiplication and
        // the 64-bit value cannot wrap, however long the text.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    qint64 result = 0;
    if (hex) {
        // Hexadecimal spells the 32-bit pattern: FFFFFFF0 is -16.
        result = qint32(quint32(magnitude));
        // The sign applies after the bit pattern is read: "-$FFFFFFF0" is 16, while "-$80000000"
        // becomes 2147483648 and fails the range check.
        if (negative)
            result = -result;
        if (result > INT32_MAX || result < INT32_MIN)
            return false;
    } else {
        // Negating in 64 bits lets -2147483648 through while 2147483648 is refused.
        result = negative ? -qint64(magnitude) : qint64(magnitude);
        if (result > INT32_MAX || result < INT32_MIN)
            return false;
    }
    *value = int(result);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, &value))
        throw XpError(IntegerErrorText(text));
    return value;
}

} // namespace Conversions
