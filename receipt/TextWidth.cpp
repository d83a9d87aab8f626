#include "TextWidth.h"

#include "base/CodePage.h"

QString PadToWidth(const QString &text, int width, QChar fill, TextAlign align)
{
    QByteArray bytes = CodePage::ToAnsi(text);
    const qsizetype missing = qsizetype(width) - bytes.size();
    if (missing > 0) {
        const QByteArray filling = CodePage::ToAnsi(QString(missing, fill));
        if (align == TextAlign::Left)
            bytes.append(filling);
        else
            bytes.prepend(filling);
    }
    return CodePage::FromAnsi(bytes);
}

QStringList SplitToWidth(const QString &text, int width)
{
    // Cut on the bytes, where a character's width is plain: in GBK a byte from 0x81 to 0xFE
    // leads a double-byte character, any other byte is a character of its own.
    const QByteArray bytes = CodePage::ToAnsi(text);
    QStringList pieces;
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const qsizetype length = lead >= 0x81 && lead <= 0xfe && at + 1 < bytes.size() ? 2 : 1;
        if (at > start && at + length - start > width) {
            pieces.append(CodePage::FromAnsi(bytes.sliced(start, at - start)));
            start = at;
        }
        at += length;
    }
    if (at > start)
        pieces.append(CodePage::FromAnsi(bytes.sliced(start)));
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
        from = at + oldPattern.size();
        if (!flags.testFlag(ReplaceFlag::ReplaceAll))
            break;
    }
    result += QStringView(text).mid(from);
    return result;
}
