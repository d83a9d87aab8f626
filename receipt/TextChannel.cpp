#include "TextChannel.h"

#include "base/CodePage.h"

#include <algorithm>

namespace {

constexpr QChar LineFeed = u'\n';
constexpr QChar CarriageReturn = u'\r';
constexpr QChar FormFeed = u'\f';
constexpr int LineGap = 2; // added to the tallest text of a line

} // namespace

TextChannel::TextChannel(Canvas &canvas)
    : m_canvas(canvas)
{}

void TextChannel::write(const QString &text)
{
    // Through the code page and back: what the printer gets is what GBK can hold.
    const QString printable = CodePage::FromAnsi(CodePage::ToAnsi(text));
    for (QChar c : printable) {
        if (c == LineFeed) {
            drawPiece();
            lineFeed();
        } else if (c == CarriageReturn) {
            drawPiece();
        } else if (c == FormFeed) {
            drawPiece();
            formFeed();
        } else {
            m_piece.append(c);
        }
    }
}

void TextChannel::flush()
{
    drawPiece();
}

void TextChannel::drawPiece()
{
    QStringView rest = m_piece;
    while (!rest.isEmpty()) {
        qsizetype length = fittingLength(rest);
        if (length == 0 && m_x == 0) {
            // Not even one character fits a whole line: print it anyway rather than loop.
            length
                = rest.size() > 1 && rest[0].isHighSurrogate() && rest[1].isLowSurrogate() ? 2 : 1;
        }
        if (length > 0) {
            beginPageIfDue();
            const QStringView part = rest.left(length);
            const QString partText = part.toString();
            m_canvas.drawText(m_x, m_y, partText);
            m_x += m_canvas.textWidth(partText);
            m_tallest = std::max(m_tallest, m_canvas.textHeight(partText));
            m_drawnOnLine = true;
            rest = rest.mid(length);
        }
        if (!rest.isEmpty())
            lineFeed();
    }
    m_piece.clear();
}

// The longest start of `text` that ends within the right limit; a character (and so a
// double-byte character of the code page) is never cut.
qsizetype TextChannel::fittingLength(QStringView text) const
{
    const int room = m_canvas.pageWidth() - m_x;
    if (m_canvas.textWidth(text.toString()) <= room)
        return text.size();
    qsizetype low = 0;            // fits
    qsizetype high = text.size(); // does not fit
    while (high - low > 1) {
        const qsizetype mid = (low + high) / 2;
        if (m_canvas.textWidth(text.left(mid).toString()) <= room)
            low = mid;
        else
            high = mid;
    }
    if (low > 0 && text[low - 1].isHighSurrogate() && text[low].isLowSurrogate())
        --low;
    return low;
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
