#include "Receipt.h"

#include "Capitals.h"
#include "ReceiptLayout.h"
#include "TextWidth.h"

#include "base/Concat.h"
#include "base/Conversions.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ReceiptLayout;

namespace {

// The receipt's fixed texts. Labels use ASCII colons.
constexpr QStringView DateLabel = u"开票日期:";
constexpr QStringView OperatorLabel = u"开票员:";
constexpr QStringView TotalFiguresLabel = u"合计小写:";
constexpr QStringView AddressLabel = u"地点:";
constexpr QStringView PhoneLabel = u"电话:";
constexpr QStringView CreditLine = u"本小票由墨梭软件工作室设计";
// Each heading is 4 bytes; 单价, 数量 and 金额 end where their right-aligned columns end.
constexpr QStringView ColumnHeadings = u"品名                   单价   数量   金额";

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

QString goodsElement(const QString &prefix, const GoodsLine &line)
{
    if (line.isFree())
        return BlankUnit.toString();
    return Concat({prefix, PadToWidth(line.cells[GoodsLine::Name], NameWidth, u' ', true),
                   PadToWidth(line.cells[GoodsLine::UnitPrice], FigureWidth, u' ', false),
                   PadToWidth(line.cells[GoodsLine::Quantity], FigureWidth, u' ', false),
                   PadToWidth(line.cells[GoodsLine::Amount], FigureWidth, u' ', false), LineBreak});
}

} // namespace

QString FormatInvoiceDate(const QDate &date, const QLocale &locale)
{
    const QChar sep = localeDateSeparator(locale);
    const QString text = QString::number(date.year()).rightJustified(4, u'0') + sep
                         + QString::number(date.month()).rightJustified(2, u'0') + sep
                         + QString::number(date.day()).rightJustified(2, u'0');
    return ReplaceText(text, u"-"_s, u"/"_s, ReplaceFlag::ReplaceAll | ReplaceFlag::IgnoreCase);
}

QString ComposeReceipt(const ReceiptInput &input)
{
    // Every box is converted before anything is written, in the order the lines need them,
    // so a bad box stops the receipt before a print job exists.
    QString capitals;
    const MarginCounts margins = ConvertMargins(
        input.margins, [&] { capitals = AmountInCapitals(Conversions::StrToFloat(input.total)); });

    const QString prefix = Prefix(margins.leadingSpaces);
    const QString rule = Concat({prefix, RuleStars, LineBreak});

    QString out;
    out.reserve(2048);
    out += BlankUnits(margins.blankBefore);
    out += Concat({input.merchantName, LineBreak});
    out += SpaceLine;
    out += Concat({prefix, DateLabel, FormatInvoiceDate(input.date), u"  ", OperatorLabel,
                   input.operatorName, LineBreak});
    out += SpaceLine;
    out += rule;
    out += Concat({prefix, ColumnHeadings, LineBreak});
    for (const GoodsLine &line : input.lines)
        out += goodsElement(prefix, line);
    out += rule;
    out += Concat({prefix, TotalFiguresLabel, input.total, LineBreak});
    out += Concat({prefix, TotalCapitalsLabel, capitals, WholeMark, LineBreak});
    out += rule;
    out += SpaceLine;
    out += Concat({prefix, AddressLabel, input.address, LineBreak});
    out += Concat({prefix, PhoneLabel, input.phone, LineBreak});
    out += Concat({prefix, input.closing, LineBreak});
    out += SpaceLine;
    out += Concat({prefix, CreditLine, LineBreak});
    out += Concat({prefix, WebsiteAddress, LineBreak});
    out += BlankUnits(margins.blankAfter);
    return out;
}

MarginCounts ReceiptLayout::ConvertMargins(const Margins &margins,
                                           const std::function<void()> &beforeBlankAfter)
{
    MarginCounts counts;
    counts.leadingSpaces = Conversions::StrToInt(margins.leadingSpaces);
    counts.blankBefore = Conversions::StrToInt(margins.blankBefore);
    if (beforeBlankAfter)
        beforeBlankAfter();
    counts.blankAfter = Conversions::StrToInt(margins.blankAfter);
    return counts;
}

QString ReceiptLayout::Prefix(int leadingSpaces)
{
    return QString(std::clamp(leadingSpaces, 0, MaxPrefix), u' ');
}

QString ReceiptLayout::BlankUnits(int count)
{
    return count > 0 ? BlankUnit.toString().repeated(std::min(count, MaxBlankUnits)) : QString();
}
