#pragma once

#include "ReceiptPicture.h"

#include <QSize>
#include <QString>

#include <limits>

// The page a text channel draws on: measures and draws in device units.
class Canvas
{
public:
    // The height of a page that never fills, such as a paper roll.
    static constexpr int UnboundedHeight = std::numeric_limits<int>::max();

    virtual ~Canvas() = default;
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0; // UnboundedHeight for a roll
    virtual int textWidth(const QString &text) const = 0;
    // The width of one character (a code point, `text` its one or two UTF-16 units), which
    // the channel adds up to fit a line: a canvas that measures a text slower than its
    // characters one by one keeps the answers.
    virtual int characterWidth(QStringView text) const { return textWidth(text.toString()); }
    // Whether a text is exactly as wide as its characters together (no kerning, as on a roll
    // counted in columns): the channel then adds up instead of measuring each part it draws.
    virtual bool widthsAddUp() const { return false; }
    virtual int textHeight(const QString &text) const = 0;
    virtual int fullHeight() const = 0; // the font's full character height
    virtual void drawText(int x, int y, const QString &text) = 0;
    virtual void newPage() = 0;
    // The channel went on to the next line (a line feed or a wrap). A canvas that places text
    // by its position ignores it; one that streams text, as to a receipt printer, ends its
    // line here.
    virtual void lineEnded() {}

    // Whether this canvas draws the pictures that picture lines stand for; one that does not
    // gets such a line as text.
    virtual bool drawsPictures() const { return false; }
    // The width pictures are centred in, from the left edge: the receipt's own, which a sheet
    // wider than a roll may leave room beside.
    virtual int pictureAreaWidth() const { return pageWidth(); }
    // The size the picture takes on the page, in device units (no height on a stream).
    virtual QSize pictureSize(const PictureRef &) const { return QSize(); }
    // Draws the picture with its top left corner at (x, y), on a line of its own.
    virtual void drawPicture(int, int, const PictureRef &) {}
};

// Writes text onto a canvas line by line: LF ends a line (height of its tallest text + 2, or
// the font's full height when empty), a page that is full is ended (never an unbounded one), CR
// ends a piece of text without moving, FF starts a new page, and text past the right edge wraps
// before the first character that does not fit (the line is fitted by adding up its
// characters' widths, so a long text wraps in time linear in its length). Every character is
// drawn as it is, "¥" as "￥" (CodePage::PrintedForm). A picture line (ParsePictureLine) that
// starts a line is, on a canvas that draws pictures, its picture centred across the page: the next
// line goes below it, and a picture taller than what is left of the page goes on the next one.
class TextChannel
{
public:
    explicit TextChannel(Canvas &canvas);
    void write(const QString &text);
    void flush(); // draws what is pending; called before the job closes

private:
    void drawPiece();
    bool pictureLineDue(PictureRef &ref) const;
    void placePicture(const PictureRef &ref);
    void measurePiece();
    qsizetype fittingLength(qsizetype from, qint64 &used) const;
    void lineFeed();
    void formFeed();
    void beginPageIfDue();

    Canvas &m_canvas;
    QString m_piece; // text since the last control character, not drawn yet
    QString m_part;  // the part of a piece that fits a line, when not all of it does
    // While a piece is drawn: where each of its characters ends, and their widths (the first
    // m_characters of each).
    QList<qsizetype> m_ends;
    QList<int> m_widths;
    qsizetype m_characters = 0;
    int m_x = 0;
    int m_y = 0;
    int m_tallest = 0; // tallest text drawn on the current line
    bool m_drawnOnLine = false;
    bool m_pageBreakDue = false; // the page is full; the next drawing starts a new page
};
