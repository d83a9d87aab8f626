#pragma once

#include <QString>
#include <QtGlobal>

// A font in the Windows font model, as the settings file stores it.
struct FontRecord
{
    static constexpr quint32 WindowTextColour = 0xFF000008; // system colour COLOR_WINDOWTEXT

    quint32 colour = WindowTextColour; // 00BBGGRR, or FF0000nn for system colour nn
    qint32 height = -16;               // pixels at pixelsPerInch; negative: character height
    qint32 pixelsPerInch = 96;
    int pitch = 0;   // 0 default, 1 variable, 2 fixed
    int charset = 1; // Windows character-set number; 1 is DEFAULT_CHARSET
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString name = QStringLiteral(u"宋体");

    int size() const;         // points, from height and pixelsPerInch
    void setSize(int points); // sets height from points and pixelsPerInch

    bool operator==(const FontRecord &) const = default;
};

// Windows MulDiv: a * b / c rounded to nearest, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// "%.8x%.8x%.4x%.4x%.1x%.2x%.1x%.4x%s": colour, height, size, ppi, pitch, charset, style,
// name length in UTF-16 units, name.
QString FontToString(const FontRecord &font);

// Applies a description string field by field; a bad field throws XpError after the fields
// before it have been applied. Fewer than 33 characters: "Error Font Format String".
void StringToFont(const QString &text, FontRecord &font);
