#pragma once

#include <QString>

// The amount in Chinese capital numerals as written on the "合计大写" line, without the
// trailing 整: 1234.5 -> 壹仟贰佰叁拾肆元伍角. Throws XpError for infinity, NaN and yuan
// parts of 10^17 and more.
QString AmountInCapitals(double amount);
