#include "FontMapping.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// Windows system colour indexes (GetSysColor) and the palette colour closest to each.
struct SystemColour
{
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr SystemColour SystemColours[] = {
    {1, QPalette::Active, QPalette::Window},          // desktop background
    {2, QPalette::Active, QPalette::Highlight},       // active caption
    {3, QPalette::Inactive, QPalette::Highlight},     // inactive caption
    {4, QPalette::Active, QPalette::Window},          // menu
    {5, QPalette::Active, QPalette::Base},            // window
    {6, QPalette::Active, QPalette::Shadow},          // window frame
    {7, QPalette::Active, QPalette::WindowText},      // menu text
    {8, QPalette::Active, QPalette::WindowText},      // window text
    {9, QPalette::Active, QPalette::HighlightedText}, // caption text
    {12, QPalette::Active, QPalette::Mid},            // application workspace
    {13, QPalette::Active, QPalette::Highlight},
    {14, QPalette::Active, QPalette::HighlightedText},
    {15, QPalette::Active, QPalette::Button},       // button face
    {16, QPalette::Active, QPalette::Dark},         // button shadow
    {17, QPalette::Disabled, QPalette::WindowText}, // grey text
    {18, QPalette::Active, QPalette::ButtonText},
    {19, QPalette::Inactive, QPalette::HighlightedText}, // inactive caption text
    {20, QPalette::Active, QPalette::Light},             // button highlight
    {21, QPalette::Active, QPalette::Shadow},            // 3D dark shadow
    {22, QPalette::Active, QPalette::Midlight},          // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},       // info text
    {24, QPalette::Active, QPalette::ToolTipBase},       // info background
    {26, QPalette::Active, QPalette::Link},              // hot-tracked item
    {29, QPalette::Active, QPalette::Highlight},         // menu highlight
    {30, QPalette::Active, QPalette::Window},            // menu bar
};

} // namespace

QFont ToQFont(const FontRecord &font)
{
    QFont qfont(font.name);
    const int points = font.size();
    if (points > 0) // Qt refuses a size of 0 or less; the default size stands in
        qfont.setPointSize(points);
    qfont.setBold(font.bold);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    qfont.setFixedPitch(font.pitch == 2);
    return qfont;
}

QColor ToQColor(quint32 colour)
{
    if ((colour >> 24) == 0xFF) {
        const QPalette palette = QGuiApplication::palette();
        const int index = int(colour & 0xFF);
        for (const SystemColour &system : SystemColours) {
            if (system.index == index)
                return palette.color(system.group, system.role);
        }
        return palette.color(QPalette::Active, QPalette::WindowText);
    }
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

quint32 FromQColor(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

void ApplyQFont(const QFont &qfont, FontRecord &font)
{
    font.name = qfont.family();
    // A font sized in pixels has no point size (-1); its size is left as it was.
    const int points = qRound(qfont.pointSizeF());
    if (points > 0 && points != font.size())
        font.setSize(points);
    font.bold = qfont.bold();
    font.italic = qfont.italic();
    font.underline = qfont.underline();
    font.strikeOut = qfont.strikeOut();
}
