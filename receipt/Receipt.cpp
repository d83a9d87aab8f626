#include "Receipt.h"

#include "Capitals.h"
#include "TextWidth.h"

#include "platform/Conversions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

const QString WebsiteAddress = u"http://www.mosuosoft.com"_s;

namespace {

// The receipt's fixed texts. Labels use ASCII colons.
const QString DateLabel = u"开票日期:"_s;
const QString OperatorLabel = u"开票员:"_s;
const QString TotalFiguresLabel = u"合计小写:"_s;
const QString TotalCapitalsLabel = u"合计大写:"_s;
const QString WholeMark = u"整"_s;
const QString AddressLabel = u"地点:"_s;
const QString PhoneLabel = u"电话:"_s;
const QString CreditLine = u"本小票由墨梭软件工作室设计"_s;
// Each heading is 4 bytes; 单价, 数量 and 金额 end where their right-aligned columns end.
const QString ColumnHeadings = u"品名"_s + QString(19, u' ') + u"单价"_s + QString(3, u' ')
                               + u"数量"_s + QString(3, u' ') + u"金额"_s;
const QString RuleStars = QString(42, u'*');

constexpr int MaxPrefix = 41;
// The whole receipt is built in memory before it prints: a count of billions would ask for
// gigabytes. A thousand blank units (two thousand line advances) is more than any paper takes.
constexpr int MaxBlankUnits = 1000;
const QChar LineBreak = u'\n';
// A space, CR and LF, then the line break: two line advances on paper.
const QString BlankUnit = u" \r\n\n"_s;
const QString SpaceLine = u" \n"_s;

constexpr int NameWidth = 20;
constexpr int FigureWidth = 7;

QChar localeDateSeparator(const QLocale &locale)
{
    // The first character between the fields of the short date format, skipping quoted
    // literals, blanks and direction marks ("yy. M. d." gives ".").
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetter() || c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        return c;
    }
    return u'/';
}

QString blankUnits(int count)
{
    return count > 0 ? BlankUnit.repeated(std::min(count, MaxBlankUnits)) : QString();
}

QString goodsElement(const QString &prefix, const std::array<QString, 4> &row)
{
    if (row[0].isEmpty())
        return BlankUnit;
    return prefix + PadToWidth(row[0], NameWidth, u' ', true)
           + PadToWidth(row[1], FigureWidth, u' ', false)
           + PadToWidth(row[2], FigureWidth, u' ', false)
           + PadToWidth(row[3], FigureWidth, u' ', false) + LineBreak;
}

} // namespace

QString FormatInvoiceDate(const QDate &date, const QLocale &locale)
{
    const QChar sep = localeDateSeparator(locale);
    const QString text = QString::number(date.year()).rightJustified(4, u'0') + sep
                         + QString::number(date.month()).rightJustified(2, u'0') + sep
                         + QString::number(date.day()).rightJustified(2, u'0');
    return ReplaceText(text, u"-"_s, u"/"_s, true, true);
}

QString ComposeReceipt(const ReceiptInput &input)
{
    // Every box is converted before anything is written, in the order the lines need them,
    // so a bad box stops the receipt before a print job exists.
    const int leadingSpaces = Conversions::StrToInt(input.leadingSpaces);
    const int blankBefore = Conversions::StrToInt(input.blankBefore);
    const QString capitals = AmountInCapitals(Conversions::StrToFloat(input.total));
    const int blankAfter = Conversions::StrToInt(input.blankAfter);

    const QString prefix(std::clamp(leadingSpaces, 0, MaxPrefix), u' ');
    const QString rule = prefix + RuleStars + LineBreak;

    QString out;
    out.reserve(2048);
    out += blankUnits(blankBefore);
    out += input.merchantName + LineBreak;
    out += SpaceLine;
    out += prefix + DateLabel + FormatInvoiceDate(input.date) + u"  "_s + OperatorLabel
           + input.operatorName + LineBreak;
    out += SpaceLine;
    out += rule;
    out += prefix + ColumnHeadings + LineBreak;
    for (const auto &row : input.rows)
        out += goodsElement(prefix, row);
    out += rule;
    out += prefix + TotalFiguresLabel + input.total + LineBreak;
    out += prefix + TotalCapitalsLabel + capitals + WholeMark + LineBreak;
    out += rule;
    out += SpaceLine;
    out += prefix + AddressLabel + input.address + LineBreak;
    out += prefix + PhoneLabel + input.phone + LineBreak;
    out += prefix + input.closing + LineBreak;
    out += SpaceLine;
    out += prefix + CreditLine + LineBreak;
    out += prefix + WebsiteAddress + LineBreak;
    out += blankUnits(blankAfter);
    return out;
}
