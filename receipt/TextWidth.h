#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

// Where a padded text stands in its width: a name on the left (the fill after it), a figure on
// the right (the fill before it).
enum class TextAlign { Left, Right };

// Pads `text` with `fill` to `width` columns (CodePage::Columns: the bytes of the GBK code
// page, and the drawn width of a character GBK lacks); the text is never cut, nor changed.
QString PadToWidth(const QString &text, int width, QChar fill, TextAlign align);

// Text cut into pieces of at most `width` columns (as PadToWidth counts them), left to right,
// each as long as it can be without cutting a character; a character wider than `width` is a
// piece alone. An empty text has no pieces.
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
