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

QString ReplaceText(const QString &Text, const QString &OldPattern, const QString &NewPattern,
                    bool ReplaceAll, bool IgnoreCase)
{
    // An empty pattern matches nothing (QString::replace would insert between every character).
    if (OldPattern.isEmpty())
        return Text;
    const Qt::CaseSensitivity cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = Text.indexOf(OldPattern, from, cs);
        if (at < 0)
            break;
        result += QStringView(Text).mid(from, at - from);
        result += NewPattern;
        from = at + OldPattern.size();
        if (!ReplaceAll)
            break;
    }
    result += QStringView(Text).mid(from);
    return result;
}
