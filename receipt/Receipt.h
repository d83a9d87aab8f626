#pragma once

#include "base/GoodsLine.h"
#include "base/Margins.h"
#include "base/Payment.h"
#include "receipt/ReceiptPicture.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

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

    // What the receipt carries besides the boxes; without any of it the text is what it always
    // was. Pictures stand in the text as lines of their own (PictureLine).
    std::optional<PictureRef> logo; // centred above the merchant's name
    std::optional<PictureRef> code; // a QR code, centred after the closing words
    QString codeCaption;            // the line under the code
    // The receipt's number, printed as "小票号:000123" under the date line: nullopt prints no
    // such line. The number is the journal's, known once the receipt is recorded.
    std::optional<qint64> number;
    // 实收, 找零 and 支付方式 lines after the total in capitals; nullopt prints none.
    std::optional<PaymentLines> payment;
    // 合计大写 in the form the People's Bank's rules give (AmountInBankCapitals), not as the
    // receipt always wrote it.
    bool bankCapitals = false;
};

// The web site of the program's maker, offered at start-up and printed on every receipt.
inline constexpr QStringView WebsiteAddress = u"http://www.mosuosoft.com";

// "yyyy/mm/dd" with the locale's date separator, every "-" then turned into "/".
QString FormatInvoiceDate(const QDate &date, const QLocale &locale = QLocale());

// The whole receipt as the characters sent to the printer text channel: text lines end in
// "\n", a blank unit is " \r\n\n". Every conversion happens here, before a print job opens;
// a bad box throws XpError and nothing is printed.
QString ComposeReceipt(const ReceiptInput &input);

// Converts every box ComposeReceipt converts, in the same order and with the same errors,
// without composing: what a print checks before it reads a picture or asks a printer.
void CheckReceiptBoxes(const ReceiptInput &input);

// The receipt as a receipt printer's roll `columns` bytes wide takes it (EscPosOptions::columns),
// so that the printer's wrap never cuts a figure in two. Each line of ComposeReceipt that fits
// the roll is kept as it is: where every line fits, this is ComposeReceipt exactly. Of the
// table, a line that does not fit is laid out again: a rule as wide as the roll; a goods line
// with its figures whole on its first line and a name too long for its column going on under
// itself, within the column; on a roll narrower than a goods line (58 mm paper) the name on
// lines of its own and the figures on the next, at the roll's right edge, under their
// headings. The leading spaces stay where they leave the table room, else as many as do.
// Other lines longer than the roll (the merchant, the date, the address...) are left to the
// printer's wrap. A bad box throws XpError as in ComposeReceipt.
QString ComposeRollReceipt(const ReceiptInput &input, int columns);
