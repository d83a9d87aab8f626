#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

// Where a padded text stands in its width: a name on the left (the fill after it), a figure on
// the right (the fill before it).
enum class TextAlign { Left, Right };

// Pads `text` with `fill` to `width` bytes of the GBK code page; the text is never cut.
// Characters GBK lacks come back as "?".
QString PadToWidth(const QString &text, int width, QChar fill, TextAlign align);

// Text cut into pieces of at most `width` GBK bytes, left to right, each as long as it can be
// without cutting a double-byte character; a character wider than `width` is a piece alone.
// Characters GBK lacks come back as "?". An empty text has no pieces.
QStringList SplitToWidth(const QString &text, int width);

enum class ReplaceFlag {
    ReplaceAll = 0x1, // every occurrence, left to right, non-overlapping; else the first only
    IgnoreCase = 0x2,
};
Q_DECLARE_FLAGS(ReplaceFlags, ReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ReplaceFlags)

// Replaces the first (or, with ReplaceAll, every) occurrence of oldPattern by newPattern.
QString ReplaceText(const QString &text, const QString &oldPattern, const QString &newPattern,
                    ReplaceFlags flags = {});
