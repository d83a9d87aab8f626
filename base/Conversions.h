#pragma once

#include <QString>

// Number texts as the window shows and reads them. Every figure is written as "%.2f" with the
// decimal separator of the current locale (no grouping) and read back under the same locale,
// so every text written can be read again. Failures throw XpError with the user-facing text.
namespace Conversions {

// Fixed point with two decimals ("12.50", "-3.00"); never "-0.00".
QString FormatMoney(double value);

// A sum in fen as yuan, as "%.2f" would write it ("12.34", "-0.05") but exact whatever its
// size.
QString FormatFen(qint64 fen);

// Shortest general text with at most 15 significant digits ("3", "12.5", "1e+20").
QString FormatGeneral(double value);

// Optional blanks around, optional sign, digits with at most one locale decimal separator,
// optional exponent. Infinity and NaN are refused, also when an exponent overflows.
// Throws XpError("'<text>' is not a valid floating point value").
double StrToFloat(const QString &text);

// Optional leading blanks, optional sign, decimal digits or "$"/"0x" hexadecimal; a 32-bit
// value (eight hexadecimal digits with the top bit set read as negative).
// Throws XpError("''<text>'' is not a valid integer value").
int StrToInt(const QString &text);

// The same conversions without exceptions, for callers that ignore failures.
bool TryStrToFloat(const QString &text, double *value);
bool TryStrToInt(const QString &text, int *value);

QString FloatErrorText(const QString &text);
QString IntegerErrorText(const QString &text);

} // namespace Conversions
