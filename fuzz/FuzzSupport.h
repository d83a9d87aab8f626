#pragma once

// Shared by the fuzz targets: turning fuzz bytes into text, and failing with a readable report.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

// The text with every character outside printable ASCII written as \uXXXX, so a report shows
// exactly what went in.
inline QString Escaped(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    return out;
}

// Ends the run: libFuzzer keeps the input that got here as a crash.
[[noreturn]] inline void Fail(const char *what, const QStringList &details = {})
{
    std::fprintf(stderr, "\n*** %s\n", what);
    for (const QString &line : details)
        std::fprintf(stderr, "    %s\n", line.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool holds, const char *what, const QStringList &details = {})
{
    if (!holds)
        Fail(what, details);
}

// The same with the details made only when the check fails (a run that passes makes no text).
template<typename Details>
requires std::is_invocable_r_v<QStringList, Details>
inline void Check(bool holds, const char *what, Details &&details)
{
    if (!holds)
        Fail(what, details());
}

// Text from fuzz bytes. The first byte picks the encoding: even for UTF-8 (invalid sequences
// become U+FFFD, as in any QString from UTF-8), odd for raw UTF-16 code units, lone
// surrogates included.
inline QString TextFromBytes(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return QString();
    if (data[0] % 2 == 0)
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString text;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        text += QChar(char16_t(data[i] | data[i + 1] << 8));
    return text;
}
