#pragma once

#include <QDateTime>
#include <QString>

// A stored receipt text as it prints again: one line "重印 yyyy/mm/dd hh:mm" (the date as
// FormatInvoiceDate writes it, the time on a 24-hour clock) right after the merchant-name line,
// the first line after the leading blank units and the logo; everything else as it was printed. A
// text whose merchant line has no line break gets one before the mark.
QString MarkReprint(const QString &printedText, const QDateTime &at);
