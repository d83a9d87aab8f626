#pragma once

#include <QByteArray>
#include <QString>

// The receipt's code page, GBK (Windows code page 936). A character GBK cannot hold, or one
// the encoder would drop, becomes "?".
namespace CodePage {

QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);
// Length in bytes of ToAnsi(text).
qsizetype AnsiLength(const QString &text);

// The code pages a receipt printer may take its text in ([escpos] encoding).
enum class Encoding {
    Gbk,     // what Chinese printers take by default, and what the receipt's widths count in
    Gb18030, // GBK and its four-byte characters, of which printers' fonts draw CJK Extension A
    Big5,    // traditional characters
};

// The character a receipt prints for `codePoint`: "¥" (U+00A5), which GBK lacks and printers
// draw wrongly, as the full-width "￥" every Chinese code page holds; any other as it is.
char32_t PrintedForm(char32_t codePoint);

// The columns a character takes on a receipt: its bytes in GBK (one for ASCII, two for a
// Chinese character); one GBK lacks takes the width it is drawn in, two for a wide character
// (the East Asian wide blocks, emoji), one for another. "¥" counts as "￥".
int Columns(char32_t codePoint);
// The columns of a text, a lone surrogate counting as one.
qsizetype Columns(QStringView text);

// The bytes of `codePoint` (in its PrintedForm) in `encoding` when a receipt printer using
// that code page prints it as text in Columns(codePoint) columns; empty when it cannot: the
// code page lacks it, or holds it in a width the receipt does not count it in, or (GB18030) as
// a four-byte code outside the CJK blocks printers' fonts draw.
QByteArray PrinterBytes(char32_t codePoint, Encoding encoding);
// The same appended to `out`; false, and nothing appended, when the printer cannot print it.
bool AppendPrinterBytes(QByteArray &out, char32_t codePoint, Encoding encoding);

// Bytes of `encoding` as text.
QString Decode(const QByteArray &bytes, Encoding encoding);

} // namespace CodePage
