#include "Receipt.h"

#include "Capitals.h"
#include "ReceiptLayout.h"
#include "TextWidth.h"

#include "base/CodePage.h"
#include "base/Concat.h"
#include "base/Conversions.h"

#include <algorithm>
#include <limits>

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
constexpr QStringView NumberLabel = u"小票号:";
constexpr int NumberDigits = 6;
// Each heading is 4 bytes; 单价, 数量 and 金额 end where their right-aligned columns end.
constexpr QStringView NameHeading = u"品名";
constexpr QStringView FigureHeadings = u"   单价   数量   金额";

constexpr int NameWidth = 20;
constexpr int FigureWidth = 7;
constexpr int FiguresWidth = 3 * FigureWidth;
// The name column and the three figures side by side: the width of a goods line.
constexpr int TableWidth = NameWidth + FiguresWidth;
// The width of the text as composed, which no roll limits.
constexpr int NoRoll = std::numeric_limits<int>::max();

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

// A figure right-aligned in its column. One that fills the column or runs past it gets a space
// before it (the line grows by that byte): "1.00" and "1003.00" side by side would otherwise
// read as the one number 1.001003.00.
QString figureColumn(const QString &figure)
{
    const QString padded = PadToWidth(figure, FigureWidth, u' ', TextAlign::Right);
    return CodePage::AnsiLength(padded) >= FigureWidth && !padded.startsWith(u' ') ? u' ' + padded
                                                                                   : padded;
}

// Unit price, quantity and amount, each right-aligned in its column.
QString figuresOf(const GoodsLine &line)
{
    return Concat({figureColumn(line.cells[GoodsLine::UnitPrice]),
                   figureColumn(line.cells[GoodsLine::Quantity]),
                   figureColumn(line.cells[GoodsLine::Amount])});
}

// The receipt's table: its rules, the column headings and the goods lines. On a roll, a line
// that fits is written as composed, and one that the printer would wrap (cutting a figure in
// two) is laid out again for the roll's width: a rule as wide as the roll, a long name
// continued in its column under itself, and on a roll narrower than a goods line the name on
// its own lines with the figures under it at the right edge.
class Table
{
public:
    Table(const QString &prefix, int columns)
        : m_prefix(prefix)
        , m_columns(columns)
        , m_sideBySide(columns >= TableWidth)
    {
        // The margin's spaces, as many as leave room for the table beside them.
        const int room = m_sideBySide ? columns - TableWidth : std::max(columns - FiguresWidth, 0);
        m_rollPrefix = m_prefix.left(room);
    }

    QString rule() const
    {
        const QString composed = Concat({m_prefix, RuleStars});
        if (fits(composed))
            return Concat({composed, LineBreak});
        return Concat({m_rollPrefix, QString(m_columns - m_rollPrefix.size(), u'*'), LineBreak});
    }

    QString headings() const
    {
        const QString composed = Concat(
            {m_prefix, PadToWidth(NameHeading.toString(), NameWidth, u' ', TextAlign::Left),
             FigureHeadings});
        if (fits(composed))
            return Concat({composed, LineBreak});
        // Over the figures, wherever the goods lines put them.
        const int nameWidth
            = m_sideBySide ? NameWidth : m_columns - int(m_rollPrefix.size()) - FiguresWidth;
        if (CodePage::Columns(NameHeading.toString()) <= nameWidth) {
            return Concat({m_rollPrefix,
                           PadToWidth(NameHeading.toString(), nameWidth, u' ', TextAlign::Left),
                           FigureHeadings, LineBreak});
        }
        return Concat({m_rollPrefix, NameHeading, LineBreak})
               + rightAligned(FigureHeadings.toString());
    }

    QString goods(const GoodsLine &line) const
    {
        if (line.isFree())
            return BlankUnit.toString();
        const QString &name = line.cells[GoodsLine::Name];
        const QString figures = figuresOf(line);
        const QString composed
            = Concat({m_prefix, PadToWidth(name, NameWidth, u' ', TextAlign::Left), figures});
        if (fits(composed))
            return Concat({composed, LineBreak});

        QString out;
        if (m_sideBySide
            && m_rollPrefix.size() + NameWidth + CodePage::Columns(figures) <= m_columns) {
            const QStringList pieces = SplitToWidth(name, NameWidth);
            out += Concat({m_rollPrefix,
                           PadToWidth(pieces.value(0), NameWidth, u' ', TextAlign::Left), figures,
                           LineBreak});
            for (qsizetype i = 1; i < pieces.size(); ++i)
                out += Concat({m_rollPrefix, pieces[i], LineBreak});
            return out;
        }
        for (const QString &piece : SplitToWidth(name, m_columns - int(m_rollPrefix.size())))
            out += Concat({m_rollPrefix, piece, LineBreak});
        return out + rightAligned(figures);
    }

private:
    bool fits(const QString &line) const
    {
        return m_columns == NoRoll || CodePage::Columns(line) <= m_columns;
    }

    // A line that ends at the roll's right edge, with the margin's spaces before it when they
    // leave it room; wider than the roll it is left to the printer's wrap.
    QString rightAligned(const QString &text) const
    {
        const int width = int(CodePage::Columns(text));
        if (m_rollPrefix.size() + width <= m_columns) {
            return Concat(
                {m_rollPrefix,
                 PadToWidth(text, m_columns - int(m_rollPrefix.size()), u' ', TextAlign::Right),
                 LineBreak});
        }
        return Concat({PadToWidth(text, m_columns, u' ', TextAlign::Right), LineBreak});
    }

    QString m_prefix;     // the margin's spaces as composed
    QString m_rollPrefix; // those of a line laid out again
    int m_columns;
    bool m_sideBySide; // a goods line's name column and figures fit the roll's width
};

// A line centred by spaces within `width` bytes of the code page; a wider one as it is.
QString centred(const QString &text, int width)
{
    const int room = width - int(CodePage::Columns(text));
    return Concat({QString(std::max(room / 2, 0), u' '), text, LineBreak});
}

// The boxes a receipt converts, in the order its lines need them.
struct ConvertedBoxes
{
    MarginCounts margins;
    QString capitals; // what follows 合计大写:
};

ConvertedBoxes convertBoxes(const ReceiptInput &input)
{
    ConvertedBoxes boxes;
    boxes.margins = ConvertMargins(input.margins, [&] {
        const double total = Conversions::StrToFloat(input.total);
        boxes.capitals = input.bankCapitals ? AmountInBankCapitals(total)
                                            : Concat({AmountInCapitals(total), WholeMark});
    });
    return boxes;
}

// The receipt with its table fitted to `columns` (NoRoll: as composed).
QString composeReceipt(const ReceiptInput &input, int columns)
{
    // Every box is converted before anything is written, so a bad box stops the receipt before
    // a print job exists.
    const ConvertedBoxes boxes = convertBoxes(input);
    const MarginCounts &margins = boxes.margins;
    const QString &capitals = boxes.capitals;

    const QString prefix = Prefix(margins.leadingSpaces);
    const Table table(prefix, columns);
    const QString rule = table.rule();

    QString out;
    out.reserve(2048);
    out += BlankUnits(margins.blankBefore);
    if (input.logo)
        out += PictureLine(*input.logo);
    out += Concat({input.merchantName, LineBreak});
    out += SpaceLine;
    out += Concat({prefix, DateLabel, FormatInvoiceDate(input.date), u"  ", OperatorLabel,
                   input.operatorName, LineBreak});
    if (input.number) {
        out += Concat({prefix, NumberLabel,
                       QString::number(*input.number).rightJustified(NumberDigits, u'0'),
                       LineBreak});
    }
    out += SpaceLine;
    out += rule;
    out += table.headings();
    for (const GoodsLine &line : input.lines)
        out += table.goods(line);
    out += rule;
    out += Concat({prefix, TotalFiguresLabel, input.total, LineBreak});
    out += Concat({prefix, TotalCapitalsLabel, capitals, LineBreak});
    out += rule;
    out += SpaceLine;
    out += Concat({prefix, AddressLabel, input.address, LineBreak});
    out += Concat({prefix, PhoneLabel, input.phone, LineBreak});
    out += Concat({prefix, input.closing, LineBreak});
    if (input.code) {
        out += PictureLine(*input.code);
        // Under the code, centred as the code is: across the rule, or the roll.
        if (!input.codeCaption.isEmpty())
            out += centred(input.codeCaption, std::min(int(prefix.size()) + RuleWidth, columns));
    }
    out += SpaceLine;
    out += Concat({prefix, CreditLine, LineBreak});
    out += Concat({prefix, WebsiteAddress, LineBreak});
    out += BlankUnits(margins.blankAfter);
    return out;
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

void CheckReceiptBoxes(const ReceiptInput &input)
{
    convertBoxes(input);
}

QString ComposeReceipt(const ReceiptInput &input)
{
    return composeReceipt(input, NoRoll);
}

QString ComposeRollReceipt(const ReceiptInput &input, int columns)
{
    return composeReceipt(input, std::max(columns, 1));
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
