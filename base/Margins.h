#pragma once

#include <QString>

// The receipt's margins as the window's boxes hold them, unconverted: the settings file keeps
// these texts as they are, and each printed text (the receipt, the day summary) converts them
// when it is composed (ReceiptLayout::ConvertMargins), so a bad box is reported then.
struct Margins
{
    QString leadingSpaces; // spaces before each line
    QString blankBefore;   // blank units before the text
    QString blankAfter;    // blank units after it

    bool operator==(const Margins &) const = default;
};
