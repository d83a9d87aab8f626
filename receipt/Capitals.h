#pragma once

#include <QString>

// The amount in Chinese capital numerals as written on the "合计大写" line, without the
// trailing 整: 1234.5 -> 壹仟贰佰叁拾肆元伍角. Throws XpError for infinity, NaN and yuan
// parts of 10^17 and more.
QString AmountInCapitals(double amount);

// The whole "合计大写" text after the label in the form the People's Bank's rules for writing
// amounts on bills give: a zero 角 before a 分 writes 零 (壹仟零壹拾伍元零肆分), a run of zeros
// across the 万 or 亿 boundary one 零 (壹佰万零贰仟元), 整 after 元 only, and below one yuan
// no 元 (伍角, 伍分). Throws as AmountInCapitals does.
QString AmountInBankCapitals(double amount);

// The same amount in whole fen (cents), rounded as the capitals round it: what the journal
// adds up. Throws as AmountInCapitals does.
qint64 AmountInFen(double amount);
