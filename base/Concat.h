#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// Joins texts in one allocation; the pieces may be QStrings or constant QStringViews.
inline QString Concat(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    QString result;
    result.reserve(size);
    for (QStringView part : parts)
        result += part;
    return result;
}

// Two sentences of one message side by side: a space after a sentence that ends in a Western
// full stop, none after one that ends in a full-width mark (。！？）…), which has its own room.
inline QString JoinSentences(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    const char16_t last = first.back().unicode();
    const bool fullWidth = (last >= 0x3000 && last <= 0x303f) || (last >= 0xff00 && last <= 0xffef)
                           || last == u'…' || last == u'”';
    return fullWidth ? first + second : first + u' ' + second;
}
