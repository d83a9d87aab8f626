#pragma once

#include "base/GoodsLine.h"
#include "base/Margins.h"

#include <QDate>
#include <QLocale>
#include <QString>

// Everything a receipt is made of, as the window's boxes hold it (texts unconverted).
struct ReceiptInput
{
    Margins margins;
    QString merchantName;
    QDate date; // the invoice date
    QString operatorName;
    GoodsLines lines; // the goods grid's lines, cells as shown
    QString total;    // the running total
    QString address;
    QString phone;
    QString closing; // the closing words
};

// The web site of the program's maker, offered at start-up and printed on every receipt.
inline constexpr QStringView WebsiteAddress = u"http://www.mosuosoft.com";

// "yyyy/mm/dd" with the locale's date separator, every "-" then turned into "/".
QString FormatInvoiceDate(const QDate &date, const QLocale &locale = QLocale());

// The whole receipt as the characters sent to the printer text channel: text lines end in
// "\n", a blank unit is " \r\n\n". Every conversion happens here, before a print job opens;
// a bad box throws XpError and nothing is printed.
QString ComposeReceipt(const ReceiptInput &input);
