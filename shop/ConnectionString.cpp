/*
 * Parses the text in one pass with an index that only moves forward, giving up at the first
 * malformed pair.
 */
#include "ConnectionString.h"

using namespace Qt::StringLiterals;

std::optional<QMap<QString, QString>> ParseConnectionString(const QString &text)
{
    QMap<QString, QString> keywords;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipSpace = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    for (;;) {
        skipSpace();
        // The text may end cleanly between pairs, so blank text gives an empty map, not nullopt.
        if (i == n)
            return keywords;
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && !text[i].isSpace())
            ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        skipSpace();
        if (key.isEmpty() || i == n || text[i] != u'=')
            return std::nullopt;
        ++i; // '='
        skipSpace();
        QString value;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                // The escaped character is taken as it stands, so \' does not close the value.
                if (text[i] == u'\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            // Space after = is already skipped: "host= port=5432" gives host the value
            // "port=5432".
            while (i < n && !text[i].isSpace()) {
                if (text[i] == u'\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
        }
        // A repeated keyword keeps its last value.
        keywords.insert(key, value);
    }
}

QMap<QString, QString> WithoutPassword(const QMap<QString, QString> &keywords,
                                       bool *droppedPassword)
{
    QMap<QString, QString> kept = keywords;
    // The returned map is a changed copy; the caller's keywords keep their password.
    const bool dropped = kept.remove(u"password"_s) > 0;
    if (droppedPassword)
        *droppedPassword = dropped;
    return kept;
}
