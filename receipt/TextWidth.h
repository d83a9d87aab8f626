#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

// Pads Text with Fill to Width bytes of the GBK code page; Text is never cut. PadRight puts
// the fill after the text. Characters GBK lacks come back as "?".
QString PadToWidth(const QString &Text, int Width, QChar Fill, bool PadRight);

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
