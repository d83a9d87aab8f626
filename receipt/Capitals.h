#pragma once

#include <QString>

// The amount in Chinese capital numerals as written on the "合计大写" line, without the
// trailing 整: 1234.5 -> 壹仟贰佰叁拾肆元伍角. Throws XpError for infinity, NaN and yuan
// parts of 10^17 and more.
QString AmountInCapitals(double amount);

// The same amount in whole fen (cents), rounded as the capitals round it: what the journal
// adds up. Throws as AmountInCapitals does.
qint64 AmountInFen(double amount);
