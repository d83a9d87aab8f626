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
