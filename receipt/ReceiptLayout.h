#pragma once

// The layout every printed text of the program shares (the receipt, the day summary): its
// line ends, blank units, rule line and the conversion of the margin boxes.

#include "base/Margins.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace ReceiptLayout {

inline constexpr QStringView LineBreak = u"\n";
// A space, CR and LF, then the line break: two line advances on paper.
inline constexpr QStringView BlankUnit = u" \r\n\n";
inline constexpr QStringView SpaceLine = u" \n";
inline constexpr QStringView RuleStars = u"******************************************"; // 42
inline constexpr int RuleWidth = 42;
// The total in words, "合计大写:<capitals>整", on the receipt and the day summary alike; 整
// follows whatever the capitals end in.
inline constexpr QStringView TotalCapitalsLabel = u"合计大写:";
inline constexpr QStringView WholeMark = u"整";

inline constexpr int MaxPrefix = 41;
// The whole text is built in memory before it prints: a count of billions would ask for
// gigabytes. A thousand blank units (two thousand line advances) is more than any paper takes.
inline constexpr int MaxBlankUnits = 1000;

// The margins as counts, unclamped: Prefix and BlankUnits keep them in bounds.
struct MarginCounts
{
    int leadingSpaces = 0;
    int blankBefore = 0;
    int blankAfter = 0;
};

// Converts the margin boxes (Conversions::StrToInt, which throws XpError for a bad one) in
// the order a printed text reports them: leading spaces, blank units before, then
// `beforeBlankAfter`, where a text converts the figures it prints (the total), then blank
// units after. With several bad boxes the first one in that order is the one reported.
MarginCounts ConvertMargins(const Margins &margins,
                            const std::function<void()> &beforeBlankAfter = {});

// The leading spaces as they print: a negative count is none, at most MaxPrefix.
QString Prefix(int leadingSpaces);
// `count` blank units; a negative count is none, at most MaxBlankUnits.
QString BlankUnits(int count);

} // namespace ReceiptLayout
