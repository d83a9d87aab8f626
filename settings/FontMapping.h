#pragma once

#include "settings/FontString.h"

#include <QColor>
#include <QFont>

// Between the stored Windows font model and Qt's fonts and colours.

// Face name, point size (from height and pixels per inch), style flags, fixed pitch.
QFont ToQFont(const FontRecord &font);

// 00BBGGRR as an RGB colour; FF0000nn as the current palette's colour for Windows system
// colour nn (FF000008, the window-text colour, as QPalette::WindowText).
QColor ToQColor(quint32 colour);

// 00BBGGRR of an RGB colour.
quint32 FromQColor(const QColor &colour);

// Takes face name, point size and style from a chosen font. Character set, pitch and pixels
// per inch stay, and so does the height while the point size is the same, so choosing the
// font that is already set leaves its description string as it was.
void ApplyQFont(const QFont &qfont, FontRecord &font);
