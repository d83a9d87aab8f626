/*
 * Fits text to a number of columns and replaces patterns in it. Padding and splitting both count
 * with CodePage::Columns instead of the string's length; ReplaceText does not depend on widths.
 */
#include "TextWidth.h"

#include "base/CodePage.h"

QString PadToWidth(const QString &text, int width, QChar fill, TextAlign align)
{
    const qsizetype missing = qsizetype(width) - CodePage::Columns(text);
    if (missing <= 0)
        return text;
    // The division rounds down: with 5 columns missing and a fill two columns wide, two fills are
    // added and the result stays one column short.
    const QString filling(missing / CodePage::Columns(fill.unicode()), fill);
    return align == TextAlign::Left ? text + filling : filling + text;
}

QStringList SplitToWidth(const QString &text, int width)
{
    QStringList pieces;
    qsizetype start = 0;
    qsizetype at = 0;
    qsizetype used = 0; // columns from start to at
    while (at < text.size()) {
        const qsizetype units
            = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
                  ? 2
                  : 1;
        const int columns = CodePage::Columns(QStringView(text).mid(at, units));
        // Without at > start, a character wider than width would cut off an empty piece. Three
        // two-column characters at width 3 give three pieces, as 2 + 2 > 3.
        if (at > start && used + columns > width) {
            pieces.append(text.sliced(start, at - start));
            start = at;
            used = 0;
        }
        used += columns;
        at += units;
    }
    if (at > start)
        pieces.append(text.sliced(start));
    return pieces;
}

QString ReplaceText(const QString &text, const QString &oldPattern, const QString &newPattern,
                    ReplaceFlags flags)
{
    // An empty pattern matches nothing (QString::replace would insert between every character).
    if (oldPattern.isEmpty())
        return text;
    const Qt::CaseSensitivity cs
        = flags.testFlag(ReplaceFlag::IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(oldPattern, from, cs);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += newPattern;
        // The search goes on in the original text, so replacing a by aa ends.
        from = at + oldPattern.size();
        if (!flags.testFlag(ReplaceFlag::ReplaceAll))
            break;
    }
    result += QStringView(text).mid(from);
    return result;
}
