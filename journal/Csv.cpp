#include "Csv.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// RFC 4180: a field with a comma, quote or line break goes in quotes, its quotes doubled.
void appendField(QByteArray &csv, const QString &field)
{
    const QByteArray utf8 = field.toUtf8();
    // Bytes below 0x80 never occur inside a multi-byte UTF-8 sequence.
    if (!utf8.startsWith('\'') && std::none_of(utf8.begin(), utf8.end(), [](char c) {
            return c == ',' || c == '"' || c == '\n' || c == '\r';
        })) {
        csv += utf8;
        return;
    }
    csv += '"';
    for (const char c : utf8) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

// A text a spreadsheet would take for a formula (a product named =HYPERLINK(...) opens as a
// link in WPS and Excel): an apostrophe in front makes it text there.
QString asSpreadsheetText(const QString &text)
{
    static constexpr QStringView FormulaStarts = u"=+-@\t\r";
    if (!text.isEmpty() && FormulaStarts.contains(text.front()))
        return u'\'' + text;
    return text;
}

} // namespace

namespace Csv {

QStringList ReceiptHeadings()
{
    return {u"小票号"_s, u"日期"_s, u"时间"_s, u"打印机"_s, u"开票员"_s, u"商家名称"_s, u"品名"_s,
            u"单价"_s,   u"数量"_s, u"金额"_s, u"合计"_s,   u"状态"_s,   u"校验码"_s,   u"更正"_s};
}

int StateColumn()
{
    return 11;
}

QString StateText(const QString &stored)
{
    if (stored == u"printed")
        return u"已打印"_s;
    if (stored == u"unconfirmed")
        return u"未确认"_s;
    if (stored == u"sending")
        return u"发送中"_s;
    return stored;
}

QList<bool> ReceiptTextColumns()
{
    // The queue, operator, merchant and product.
    return {false, false, false, true,  true,  true,  true,
            false, false, false, false, false, false, false};
}

void AppendRow(QByteArray &csv, const QStringList &fields, const QList<bool> &textColumns)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            csv += ',';
        const bool text = i < textColumns.size() && textColumns[i];
        appendField(csv, text ? asSpreadsheetText(fields[i]) : fields[i]);
    }
    csv += "\r\n";
}

} // namespace Csv
