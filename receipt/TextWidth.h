#pragma once

#include <QString>

// Pads Text with Fill to Width bytes of the GBK code page; Text is never cut. PadRight puts
// the fill after the text. Characters GBK lacks come back as "?".
QString PadToWidth(const QString &Text, int Width, QChar Fill, bool PadRight);

// Replaces the first (or every, left to right, non-overlapping) occurrence of OldPattern.
QString ReplaceText(const QString &Text, const QString &OldPattern, const QString &NewPattern,
                    bool ReplaceAll, bool IgnoreCase);
