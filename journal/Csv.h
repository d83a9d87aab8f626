#pragma once

// The journal's CSV for a spreadsheet, shared by a till's export and the shop's: UTF-8 with a
// byte order mark, CRLF line ends, RFC 4180 quoting. Journal sources only.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Csv {

// The byte order mark that tells a spreadsheet the file is UTF-8.
inline constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

// The columns of a receipt's goods line, from 小票号 to 校验码, and which of them are names
// anyone may have typed (ReceiptTextColumns, by position).
QStringList ReceiptHeadings();
QList<bool> ReceiptTextColumns();
// Where 状态 stands among them, and its text for a record's state as the journal stores it
// ("printed", "unconfirmed", "sending"): 已打印, 未确认, 发送中.
int StateColumn();
QString StateText(const QString &stored);

// Appends one row. `textColumns[i]` says whether field i is a text of the shop's own (a name),
// as against a figure, a date or a time the program wrote, which must stay a number to the
// spreadsheet: a name that a spreadsheet would read as a formula (it begins with =, +, -, @, a
// tab or a carriage return) gets an apostrophe in front, in quotes, so it stays text.
void AppendRow(QByteArray &csv, const QStringList &fields, const QList<bool> &textColumns = {});

} // namespace Csv
