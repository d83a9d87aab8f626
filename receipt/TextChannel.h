#pragma once

#include <QString>

// The page a text channel draws on: measures and draws in device units.
class Canvas
{
public:
    virtual ~Canvas() = default;
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    virtual int textWidth(const QString &text) const = 0;
    virtual int textHeight(const QString &text) const = 0;
    virtual int fullHeight() const = 0; // the font's full character height
    virtual void drawText(int x, int y, const QString &text) = 0;
    virtual void newPage() = 0;
};

// Writes text onto a canvas line by line: LF ends a line (height of its tallest text + 2, or
// the font's full height when empty), a page that is full is ended, CR ends a piece of text
// without moving, FF starts a new page, and text past the right edge wraps before the first
// character that does not fit.
class TextChannel
{
public:
    explicit TextChannel(Canvas &canvas);
    void write(const QString &text);
    void flush(); // draws what is pending; called before the job closes

private:
    void drawPiece();
    qsizetype fittingLength(QStringView text) const;
    void lineFeed();
    void formFeed();
    void beginPageIfDue();

    Canvas &m_canvas;
    QString m_piece; // text since the last control character, not drawn yet
    int m_x = 0;
    int m_y = 0;
    int m_tallest = 0; // tallest text drawn on the current line
    bool m_drawnOnLine = false;
    bool m_pageBreakDue = false; // the page is full; the next drawing starts a new page
};
