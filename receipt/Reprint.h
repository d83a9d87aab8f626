#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

// A stored receipt text as it prints again: one line "重印 yyyy/mm/dd hh:mm" (the date as
// FormatInvoiceDate writes it, the time on a 24-hour clock) right after the merchant-name line,
// the first line after the leading blank units and the logo; everything else as it was printed. A
// text whose merchant line has no line break gets one before the mark.
QString MarkReprint(const QString &printedText, const QDateTime &at);

// `line` as a line of its own right under the merchant-name line, where MarkReprint puts its
// mark: a copy's label (顾客联), or the mark of a void receipt (已作废).
QString InsertUnderMerchant(const QString &printedText, const QString &line);

// The labels of a sale's copies, in the order they print, under the merchant's name.
inline constexpr QStringView CopyLabels[] = {u"顾客联", u"商户联", u"存根联"};
// The mark of a receipt that was voided, when it shows or prints again.
inline constexpr QStringView VoidMark = u"已作废";
