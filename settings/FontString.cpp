#include "FontString.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>
#include <climits>

namespace {

// The fixed positions of the string's fields.
constexpr qsizetype ColourAt = 0, HeightAt = 8, SizeAt = 16, PpiAt = 20, PitchAt = 24,
                    CharsetAt = 25, StyleAt = 27, NameLengthAt = 28, NameAt = 32;

enum StyleBit { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

// "%.Nx": at least `digits` upper-case hexadecimal digits; a negative value is written as its
// 32-bit two's complement, so it takes eight.
QString hex(qint64 value, int digits)
{
    return QString::number(quint32(value), 16).toUpper().rightJustified(digits, u'0');
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// One field through the "$"-prefixed integer conversion. That conversion would also take a
// sign or leading blanks, which no field may hold, so the field is checked first and refused
// with the same error text.
int readField(const QString &text, qsizetype at, qsizetype digits)
{
    const QString field = u'$' + text.mid(at, digits);
    for (qsizetype i = 1; i < field.size(); ++i) {
        if (!isHexDigit(field[i]))
            throw XpError(Conversions::IntegerErrorText(field));
    }
    return Conversions::StrToInt(field);
}

} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    qint64 numerator = qint64(a) * b;
    qint64 divisor = c;
    if (divisor < 0) {
        numerator = -numerator;
        divisor = -divisor;
    }
    // Round half away from zero.
    const qint64 half = divisor / 2;
    const qint64 result = (numerator >= 0 ? numerator + half : numerator - half) / divisor;
    if (result > INT_MAX || result < -INT_MAX)
        return -1;
    return int(result);
}

int FontRecord::size() const
{
    // Negating the result rather than the height keeps INT_MIN out of harm's way.
    return -MulDiv(height, 72, pixelsPerInch);
}

void FontRecord::setSize(int points)
{
    height = -MulDiv(points, pixelsPerInch, 72);
}

QString FontToString(const FontRecord &font)
{
    const int style = (font.bold ? Bold : 0) | (font.italic ? Italic : 0)
                      | (font.underline ? Underline : 0) | (font.strikeOut ? StrikeOut : 0);
    // A size beyond four digits would move every later field and the string would read back
    // as another font; the largest size that fits is written instead.
    return hex(font.colour, 8) + hex(font.height, 8) + hex(std::min(font.size(), 0xFFFF), 4)
           + hex(font.pixelsPerInch, 4) + hex(font.pitch, 1) + hex(font.charset, 2) + hex(style, 1)
           + hex(font.name.size(), 4) + font.name;
}

void StringToFont(const QString &text, FontRecord &font)
{
    if (text.size() < NameAt + 1)
        throw XpError(QCoreApplication::translate("FontString", "Error Font Format String"));

    // Each field is applied as soon as it is read, so a bad field leaves the ones before it.
    font.colour = quint32(readField(text, ColourAt, 8));
    font.height = readField(text, HeightAt, 8);
    // The size overrides the height field, at the resolution the font had until now.
    font.setSize(readField(text, SizeAt, 4));
    font.pixelsPerInch = readField(text, PpiAt, 4);
    font.pitch = readField(text, PitchAt, 1);
    font.charset = readField(text, CharsetAt, 2);
    const int style = readField(text, StyleAt, 1);
    font.bold = style & Bold;
    font.italic = style & Italic;
    font.underline = style & Underline;
    font.strikeOut = style & StrikeOut;
    const int nameLength = readField(text, NameLengthAt, 4);
    const QString name = text.mid(NameAt, nameLength);
    if (!name.isEmpty())
        font.name = name;
}
