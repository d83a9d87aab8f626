#pragma once

// A composed receipt read back element by element: a blank unit (" \r\n\n") becomes
// BlankElement, every other line is given without its line feed.

#include <QString>
#include <QStringList>
#include <QStringView>

inline const QString BlankElement = QStringLiteral("<blank unit>");

// Text that does not end in a line feed is an error: it comes back marked "<unterminated>".
inline QStringList ElementsOf(const QString &receipt)
{
    QStringList elements;
    qsizetype pos = 0;
    while (pos < receipt.size()) {
        if (QStringView(receipt).mid(pos).startsWith(u" \r\n\n")) {
            elements << BlankElement;
            pos += 4;
            continue;
        }
        const qsizetype end = receipt.indexOf(u'\n', pos);
        if (end < 0) {
            elements << QStringLiteral("<unterminated>") + receipt.mid(pos);
            break;
        }
        elements << receipt.mid(pos, end - pos);
        pos = end + 1;
    }
    return elements;
}
