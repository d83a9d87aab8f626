#pragma once

#include "base/CodePage.h"

// Characters (code-page bytes) per line of 80 mm receipt paper: what a receipt printer is
// taken to print unless the settings file says otherwise (32 on 58 mm paper).
inline constexpr int DefaultPaperColumns = 48;

// A receipt printer's paper and what the printer does at the end of each receipt, as the
// settings file's [escpos] keys describe it.
struct ReceiptPaper
{
    // Bytes of the code page per line: 48 on 80 mm paper, 32 on 58 mm.
    int columns = DefaultPaperColumns;
    bool cut = true;     // feed to the cutter and cut partially at the end
    bool drawer = false; // open the cash drawer after the cut
    // Printable dots across, for pictures (384 on 58 mm, 576 on 80 mm); 0 takes them from the
    // columns (PaperDotsForColumns).
    int dots = 0;
    // The code page the printer takes text in; a line it cannot hold prints as a picture.
    CodePage::Encoding encoding = CodePage::Encoding::Gbk;

    bool operator==(const ReceiptPaper &) const = default;
};
