#pragma once

#include "base/Product.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The pinyin initials of a text as a Chinese cashier types them: for each Han character the
// first letter of its Mandarin reading (ICU's Han-Latin transliteration, its most common
// reading), each ASCII letter or digit as itself in lower case, anything else left out.
// 咖啡 gives "kf", Cola可乐 "colakl".
QString PinyinInitials(const QString &text);

// Finds products as a cashier types them: names that start with the typed text, then names
// whose pinyin initials start with it, then names that contain it (letter case ignored), each
// name once, in catalogue order within each kind. A name equal to the typed text is no
// suggestion. Initials are worked out once per name.
class ProductSearch
{
public:
    struct Found
    {
        QStringList names;
        // The first name was found by its initials, not by what it is written with: the typed
        // text names no product itself, so taking the first is what the cashier means.
        bool byInitials = false;
    };

    Found find(const Products &products, const QString &typed, int limit = 8);

private:
    const QString &initialsOf(const QString &name);

    QHash<QString, QString> m_initials;
};
