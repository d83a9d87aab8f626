/*
 * Sorts product names into groups by how they match the typed text, then joins the groups best
 * first. Initials come from ICU one Han character at a time and are cached by name in m_initials,
 * as they depend on the name alone.
 */
#include "ProductSearch.h"

#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <QSet>

#include <memory>

namespace {

// ICU's Han to Latin transliteration, made once: building its rules takes a moment.
icu::Transliterator *hanToLatin()
{
    // A failed creation is kept too: the pointer stays null, and Han characters then give no
    // initials.
    static const std::unique_ptr<icu::Transliterator> transliterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "Han-Latin; Latin-ASCII; Lower", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transliterator.get();
}

bool isHan(char32_t c)
{
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(UChar32(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// Returns a null QChar when no ASCII letter comes out, which PinyinInitials leaves out.
QChar initialOfHan(char32_t c)
{
    icu::Transliterator *transliterator = hanToLatin();
    if (!transliterator)
        return {};
    icu::UnicodeString text{UChar32(c)};
    transliterator->transliterate(text);
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (unit < 0x80 && QChar(unit).isLetter())
            return QChar(unit);
    }
    return {};
}

// The values index the groups in find, best first. NoMatch must stay last, because it is also the
// number of groups.
enum Rank { StartsWith, ByInitials, Contains, NoMatch };

} // namespace

QString PinyinInitials(const QString &text)
{
    QString initials;
    // UCS-4 keeps a Han character outside the basic plane whole instead of as two surrogates.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            const QChar ascii{char16_t(c)};
            if (ascii.isLetterOrNumber())
                initials += ascii.toLower();
        } else if (isHan(c)) {
            if (const QChar initial = initialOfHan(c); !initial.isNull())
                initials += initial;
        }
    }
    return initials;
}

// The reference points into the hash and a later insert may invalidate it, so use it at once.
const QString &ProductSearch::initialsOf(const QString &name)
{
    auto it = m_initials.find(name);
    if (it == m_initials.end())
        it = m_initials.insert(name, PinyinInitials(name));
    return *it;
}

ProductSearch::Found ProductSearch::find(const Products &products, const QString &typed, int limit)
{
    Found found;
    if (typed.isEmpty())
        return found;
    const QString lower = typed.toLower();
    QList<QStringList> ranked(NoMatch);
    QSet<QString> seen;
    bool namesItself = false;
    for (const Product &product : products) {
        const QString &name = product.name;
        // This is noted before the skip below, so an exact name still turns byInitials off.
        if (name == typed)
            namesItself = true;
        if (name.isEmpty() || name == typed || seen.contains(name))
            continue;
        Rank rank = NoMatch;
        // The first test that holds decides the rank, so initials are worked out only for names
        // that do not start with the typed text.
        if (name.startsWith(typed, Qt::CaseInsensitive))
            rank = StartsWith;
        else if (initialsOf(name).startsWith(lower))
            rank = ByInitials;
        else if (name.contains(typed, Qt::CaseInsensitive))
            rank = Contains;
        if (rank == NoMatch)
            continue;
        seen.insert(name);
        ranked[rank].append(name);
    }
    for (const QStringList &names : ranked)
        found.names += names;
    // Cutting after the join drops the weakest matches first: groups of 5, 2 and 4 with a limit of
    // 8 keep 5, 2 and 1.
    if (found.names.size() > limit)
        found.names.resize(limit);
    found.byInitials
        = !namesItself && ranked[StartsWith].isEmpty() && !ranked[ByInitials].isEmpty();
    return found;
}
