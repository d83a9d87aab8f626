#pragma once

#include "base/GoodsLine.h"

#include <QDate>
#include <QLocale>
#include <QString>

// Everything a receipt is made of, as the window's boxes hold it (texts unconverted).
struct ReceiptInput
{
    QString leadingSpaces; // Edit10
    QString blankBefore;   // Edit8
    QString blankAfter;    // Edit9
    QString merchantName;  // Edit6
    QDate date;            // DateTimePicker1
    QString operatorName;  // ComboBox3
    GoodsLines lines;      // the goods grid's lines, cells as shown
    QString total;         // Edit4
    QString address;       // Edit5
    QString phone;         // edt1
    QString closing;       // edt2
};

// The web site of the program's maker, offered at start-up and printed on every receipt.
inline constexpr QStringView WebsiteAddress = u"http://www.mosuosoft.com";

// "yyyy/mm/dd" with the locale's date separator, every "-" then turned into "/".
QString FormatInvoiceDate(const QDate &date, const QLocale &locale = QLocale());

// The whole receipt as the characters sent to the printer text channel: text lines end in
// "\n", a blank unit is " \r\n\n". Every conversion happens here, before a print job opens;
// a bad box throws XpError and nothing is printed.
QString ComposeReceipt(const ReceiptInput &input);
