/*
 * Reads libpq keyword = value strings, takes the password out of them and words the reason when
 * one would be refused. pairsOf is the one parser behind the functions that take text: it gives
 * the pairs in written order with their positions. ParseConnectionString turns them into a map,
 * WithoutPasswordText uses the positions to cut the original text, and ConnectionStringProblem
 * checks the pairs one by one. WithoutPassword works on a map that is already parsed.
 */
#include "ConnectionString.h"

#include <QCoreApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// One keyword = value pair of the text, and where it stands in it.
struct Pair
{
    QString key;
    QString value;
    // A half-open range in the original text, from the key's first character to just past the
    // value, with a closing quote included. It can be longer than key and value together, because
    // value holds neither the quotes nor the escaping backslashes.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The pairs of a connection string as libpq reads one; nullopt for one it would refuse.
std::optional<QList<Pair>> pairsOf(const QString &text)
{
    QList<Pair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipSpace = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    for (;;) {
        skipSpace();
        // The only successful way out, reached between pairs. An empty or blank text gives an
        // empty list, not nullopt.
        if (i == n)
            return pairs;
        Pair pair;
        pair.begin = i;
        while (i < n && text[i] != u'=' && !text[i].isSpace())
            ++i;
        pair.key = text.mid(pair.begin, i - pair.begin);
        skipSpace();
        // White space before the = is allowed, so "host = a" passes, while "host a" stops at the a
        // and is refused. A text that starts with = has an empty key and is refused too.
        if (pair.key.isEmpty() || i == n || text[i] != u'=')
            return std::nullopt;
        ++i; // '='
        // The value may stand apart from its =, so in "password= user=x" the password's value is
        // user=x and there is no user pair.
        skipSpace();
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                // The character after a backslash is taken as it is, so \' adds a quote without
                // closing the value. A backslash that ends the text has nothing to escape and is
                // added itself; the value then counts as unclosed.
                if (text[i] == u'\\' && i + 1 < n) {
                    pair.value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    pair.value += text[i++];
                }
            }
            if (!closed)
                return std::nullopt;
        } else {
            while (i < n && !text[i].isSpace()) {
                if (text[i] == u'\\' && i + 1 < n)
                    ++i;
                pair.value += text[i++];
            }
        }
        pair.end = i;
        pairs.append(pair);
    }
}

// The keywords libpq 15 knows (PQconndefaults); any other makes it refuse the string.
const QStringList &knownKeywords()
{
    // Built on the first call and shared by later ones. Keys are compared exactly, so the small
    // letters matter.
    static const QStringList known{u"host"_s,
                                   u"hostaddr"_s,
                                   u"port"_s,
                                   u"dbname"_s,
                                   u"user"_s,
                                   u"password"_s,
                                   u"passfile"_s,
                                   u"channel_binding"_s,
                                   u"connect_timeout"_s,
                                   u"client_encoding"_s,
                                   u"options"_s,
                                   u"application_name"_s,
                                   u"fallback_application_name"_s,
                                   u"keepalives"_s,
                                   u"keepalives_idle"_s,
                                   u"keepalives_interval"_s,
                                   u"keepalives_count"_s,
                                   u"tcp_user_timeout"_s,
                                   u"replication"_s,
                                   u"gssencmode"_s,
                                   u"sslmode"_s,
                                   u"sslcompression"_s,
                                   u"sslcert"_s,
                                   u"sslkey"_s,
                                   u"sslpassword"_s,
                                   u"sslrootcert"_s,
                                   u"sslcrl"_s,
                                   u"sslcrldir"_s,
                                   u"sslsni"_s,
                                   u"requirepeer"_s,
                                   u"ssl_min_protocol_version"_s,
                                   u"ssl_max_protocol_version"_s,
                                   u"krbsrvname"_s,
                                   u"gsslib"_s,
                                   u"service"_s,
                                   u"target_session_attrs"_s};
    return known;
}

// Texts marked QT_TRANSLATE_NOOP("ShopServer", ...), translated.
QString translated(const char *text)
{
    return QCoreApplication::translate("ShopServer", text);
}

} // namespace

std::optional<QMap<QString, QString>> ParseConnectionString(const QString &text)
{
    const std::optional<QList<Pair>> pairs = pairsOf(text);
    if (!pairs)
        return std::nullopt;
    QMap<QString, QString> keywords;
    for (const Pair &pair : *pairs)
        keywords.insert(pair.key, pair.value);
    return keywords;
}

QMap<QString, QString> WithoutPassword(const QMap<QString, QString> &keywords,
                                       bool *droppedPassword)
{
    QMap<QString, QString> kept = keywords;
    // The caller's map stays as it is; remove works on the copy and returns how many entries went.
    const bool dropped = kept.remove(u"password"_s) > 0;
    if (droppedPassword)
        *droppedPassword = dropped;
    return kept;
}

QString WithoutPasswordText(const QString &text, bool *droppedPassword)
{
    QString kept = text;
    bool dropped = false;
    if (const std::optional<QList<Pair>> pairs = pairsOf(text)) {
        // From the end, so that the places before stay where they are.
        for (auto it = pairs->crbegin(); it != pairs->crend(); ++it) {
            // The loop goes on after a match, so a password given more than once is cut out each
            // time.
            if (it->key != "password"_L1)
                continue;
            qsizetype end = it->end;
            // The white space after the pair goes with it and that before it stays, so the
            // neighbours remain apart: "host=a password=x user=b" becomes "host=a user=b".
            while (end < kept.size() && kept[end].isSpace())
                ++end;
            kept.remove(it->begin, end - it->begin);
            dropped = true;
        }
    }
    if (droppedPassword)
        *droppedPassword = dropped;
    // When the password was the last pair, the space before it is left at the end and is trimmed
    // here. A text with nothing dropped comes back exactly as written.
    return dropped ? kept.trimmed() : kept;
}

QString ConnectionStringProblem(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith("postgresql://"_L1) || trimmed.startsWith("postgres://"_L1))
        return translated(QT_TRANSLATE_NOOP(
            "ShopServer",
            "The shop server in the settings is written as an address (postgresql://...): "
            "write it as keywords instead, such as host=192.0.2.10 port=5432 dbname=shop "
            "user=till1."));
    const std::optional<QList<Pair>> pairs = pairsOf(text);
    if (!pairs)
        return translated(QT_TRANSLATE_NOOP(
            "ShopServer",
            "The shop server in the settings is no connection string PostgreSQL reads: "
            "write it as keywords, such as host=192.0.2.10 port=5432 dbname=shop "
            "user=till1."));
    for (const Pair &pair : *pairs) {
        // The pairs are checked in written order and the first problem found is the one returned.
        // An unknown key can be of any length, so the message shows only its start.
        if (!knownKeywords().contains(pair.key))
            return translated(
                       QT_TRANSLATE_NOOP(
                           "ShopServer",
                           "The shop server in the settings has %1=, which is no keyword "
                           "PostgreSQL "
                           "knows (they are written in small letters: host, port, dbname, user)."))
                .arg(pair.key.left(MaxValueLength));
        // The key is a known one by now and is shown whole; of the value only the length is told,
        // which keeps a password out of the message.
        if (pair.value.size() > MaxValueLength)
            return translated(
                       QT_TRANSLATE_NOOP(
                           "ShopServer",
                           "The shop server in the settings has a %1 of %2 characters; PostgreSQL "
                           "takes no more than %3."))
                .arg(pair.key)
                .arg(pair.value.size())
                .arg(MaxValueLength);
        bool number = false;
        const int port = pair.value.toInt(&number);
        // toInt takes the whole value or fails, so 5432x is refused as no number, while 70000
        // converts and is refused by the range.
        if (pair.key == "port"_L1 && (!number || port < 1 || port > 65535))
            return translated(
                       QT_TRANSLATE_NOOP(
                           "ShopServer",
                           "The shop server in the settings has port=%1, which is no port number "
                           "(1 to 65535; PostgreSQL's is 5432)."))
                .arg(pair.value.left(MaxValueLength));
    }
    // A text without pairs gets here too, so an empty string counts as having no problem.
    return QString();
}
