#include "TextChannel.h"

#include "base/CodePage.h"

#include <algorithm>

namespace {

constexpr QChar LineFeed = u'\n';
constexpr QChar CarriageReturn = u'\r';
constexpr QChar FormFeed = u'\f';
constexpr QChar PictureMarker = QChar::ObjectReplacementCharacter;
constexpr int LineGap = 2; // added to the tallest text of a line

// A picture marker that makes no picture line prints as "?", as it always has.
constexpr QChar UnusedMarker = u'?';

} // namespace

TextChannel::TextChannel(Canvas &canvas)
    : m_canvas(canvas)
{}

void TextChannel::write(const QString &text)
{
    // Room for the text's pieces at once rather than growing to them step by step.
    if (m_piece.isEmpty())
        m_piece.reserve(text.size());
    // A picture line's marker is kept until its line is judged. Plain characters are added to
    // the piece a run at a time.
    PictureRef ref;
    const QChar *data = text.constData();
    qsizetype run = 0; // where the run of plain characters not yet added starts
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = data[at];
        if (c != LineFeed && c != CarriageReturn && c != FormFeed && c.unicode() != 0xa5)
            continue;
        m_piece.append(data + run, at - run);
        run = at + 1;
        if (c.unicode() == 0xa5) {
            m_piece.append(QChar(char16_t(CodePage::PrintedForm(0xa5))));
        } else if (c == LineFeed) {
            if (pictureLineDue(ref)) {
                placePicture(ref);
            } else {
                drawPiece();
                lineFeed();
            }
        } else if (c == CarriageReturn) {
            drawPiece();
        } else {
            drawPiece();
            formFeed();
        }
    }
    m_piece.append(data + run, text.size() - run);
}

void TextChannel::flush()
{
    PictureRef ref;
    if (pictureLineDue(ref))
        placePicture(ref);
    else
        drawPiece();
}

// Whether the pending text is a picture line at the start of a line, on a canvas that draws it.
bool TextChannel::pictureLineDue(PictureRef &ref) const
{
    if (m_x != 0 || m_drawnOnLine || !m_canvas.drawsPictures())
        return false;
    const std::optional<PictureRef> parsed = ParsePictureLine(m_piece);
    if (parsed)
        ref = *parsed;
    return parsed.has_value();
}

void TextChannel::placePicture(const PictureRef &ref)
{
    m_piece.clear();
    const QSize size = m_canvas.pictureSize(ref);
    const bool bounded = m_canvas.pageHeight() != Canvas::UnboundedHeight;
    if (bounded && !m_pageBreakDue && m_y > 0 && m_y + size.height() > m_canvas.pageHeight()) {
        m_pageBreakDue = true;
        m_y = 0;
    }
    beginPageIfDue();
    m_canvas.drawPicture((m_canvas.pictureAreaWidth() - size.width()) / 2, m_y, ref);
    m_y += size.height();
    m_x = 0;
    m_tallest = 0;
    m_drawnOnLine = false;
    // As after a line: the next one starts a new page when it would not fit.
    if (bounded && m_y > m_canvas.pageHeight() - m_canvas.fullHeight()) {
        m_pageBreakDue = true;
        m_y = 0;
    }
}

// Each character of the piece measured once: a line is fitted by adding up widths, never by
// measuring longer and longer starts of the rest. Written through plain pointers: this runs
// for every character printed.
void TextChannel::measurePiece()
{
    const QStringView piece(m_piece);
    const qsizetype size = piece.size();
    // Grown when a piece is longer than any before, never shrunk: m_characters says how many
    // are this piece's.
    if (m_ends.size() < size) {
        m_ends.resize(size);
        m_widths.resize(size);
    }
    qsizetype *ends = m_ends.data();
    int *widths = m_widths.data();
    qsizetype count = 0;
    for (qsizetype at = 0; at < size;) {
        const qsizetype units
            = piece[at].isHighSurrogate() && at + 1 < size && piece[at + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        widths[count] = m_canvas.characterWidth(piece.sliced(at, units));
        at += units;
        ends[count++] = at;
    }
    m_characters = count;
}

void TextChannel::drawPiece()
{
    m_piece.replace(PictureMarker, UnusedMarker);
    measurePiece();
    const bool widthsAddUp = m_canvas.widthsAddUp();
    qsizetype from = 0; // characters drawn
    while (from < m_characters) {
        qint64 width = 0;
        qsizetype to = fittingLength(from, width);
        // Not even one character fits a whole line: print it anyway rather than loop.
        if (to == from && m_x == 0)
            to = from + 1, width = m_widths[from];
        if (to > from) {
            beginPageIfDue();
            const qsizetype start = from > 0 ? m_ends[from - 1] : 0;
            const qsizetype end = m_ends[to - 1];
            // The whole piece as it is, which is most pieces; a wrapped part in a buffer kept
            // from one part to the next: no allocation per line.
            const bool whole = start == 0 && end == m_piece.size();
            if (!whole) {
                m_part.resize(0);
                m_part.append(QStringView(m_piece).sliced(start, end - start));
            }
            const QString &partText = whole ? m_piece : m_part;
            m_canvas.drawText(m_x, m_y, partText);
            m_x += widthsAddUp ? int(width) : m_canvas.textWidth(partText);
            m_tallest = std::max(m_tallest, m_canvas.textHeight(partText));
            m_drawnOnLine = true;
            from = to;
        }
        if (from < m_characters)
            lineFeed();
    }
    // Emptied but kept: the next piece is gathered in the same buffer.
    m_piece.resize(0);
}

// The end of the longest run of characters from `from` on that ends within the right limit; a
// character (and so a double-byte character of the code page) is never cut.
// `used`: the width of those characters together.
qsizetype TextChannel::fittingLength(qsizetype from, qint64 &used) const
{
    const int room = m_canvas.pageWidth() - m_x;
    const int *widths = m_widths.constData();
    const qsizetype size = m_characters;
    used = 0;
    qsizetype to = from;
    while (to < size && used + widths[to] <= room)
        used += widths[to++];
    return to;
}

void TextChannel::lineFeed()
{
    const int recorded = m_drawnOnLine ? m_tallest + LineGap : 0;
    m_y += recorded > 0 ? recorded : m_canvas.fullHeight();
    m_x = 0;
    m_tallest = 0;
    m_drawnOnLine = false;
    m_canvas.lineEnded();
    if (m_canvas.pageHeight() != Canvas::UnboundedHeight
        && m_y > m_canvas.pageHeight() - 2 * recorded) {
        // The new page is begun only when something is drawn on it, so a receipt that
        // ends exactly at the bottom leaves no blank sheet behind.
        m_pageBreakDue = true;
        m_y = 0;
    }
}

void TextChannel::formFeed()
{
    beginPageIfDue();
    m_canvas.newPage();
    m_x = 0;
    m_y = 0;
    m_tallest = 0;
    m_drawnOnLine = false;
}

void TextChannel::beginPageIfDue()
{
    if (m_pageBreakDue) {
        m_pageBreakDue = false;
        m_canvas.newPage();
    }
}
