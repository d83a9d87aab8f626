#pragma once

#include "base/CodePage.h"

#include <QByteArray>

// The test slip of the printer set-up: the ESC/POS bytes that show whether a receipt printer
// prints what the receipts need. ESC @ and Chinese mode (FS &) first, then a heading, a bold
// line (ESC E 1), an underlined line of Chinese characters (ESC - 1 for single-byte and FS - 1
// for double-byte characters: many printers underline double-byte characters only with the
// latter), a line of Chinese text, the code page's name and a line of each kind of character
// (simplified, a four-byte GB18030 one, traditional), a ruler exactly `columns` bytes long (it
// wraps on a printer whose paper is narrower), a feed and partial cut (GS V 66 0), and the
// cash drawer pulse (ESC p 0 25 250) after the cut only when `drawer`. Text goes in
// `encoding`; a line it cannot hold prints as a picture of the line, as on a receipt, so the
// owner sees which kinds the printer prints in that code page.
QByteArray EncodeTestSlip(int columns, bool drawer,
                          CodePage::Encoding encoding = CodePage::Encoding::Gbk);

// The ruler line of the test slip, without its LF: `columns` bytes, a digit every ten places.
QByteArray TestSlipRuler(int columns);
