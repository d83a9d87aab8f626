#include "TextWidth.h"

#include "base/CodePage.h"

QString PadToWidth(const QString &Text, int Width, QChar Fill, bool PadRight)
{
    QByteArray bytes = CodePage::ToAnsi(Text);
    const qsizetype missing = qsizetype(Width) - bytes.size();
    if (missing > 0) {
        const QByteArray fill = CodePage::ToAnsi(QString(missing, Fill));
        if (PadRight)
            bytes.append(fill);
        else
            bytes.prepend(fill);
    }
    return CodePage::FromAnsi(bytes);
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
        from = at + oldPattern.size();
        if (!flags.testFlag(ReplaceFlag::ReplaceAll))
            break;
    }
    result += QStringView(text).mid(from);
    return result;
}
