#include "TextChannel.h"

#include "base/CodePage.h"

#include <algorithm>

namespace {

constexpr QChar LineFeed = u'\n';
constexpr QChar CarriageReturn = u'\r';
constexpr QChar FormFeed = u'\f';
constexpr QChar PictureMarker = QChar::ObjectReplacementCharacter;
constexpr int LineGap = 2; // added to the tallest text of a line

// The text through the code page and back, as the printer gets it.
QString printableText(const QString &text)
{
    return CodePage::FromAnsi(CodePage::ToAnsi(text));
}

} // namespace

TextChannel::TextChannel(Canvas &canvas)
    : m_canvas(canvas)
{}

void TextChannel::write(const QString &text)
{
    // Through the code page and back: what the printer gets is what GBK can hold. A picture
    // line's marker, which GBK cannot hold, is kept until its line is judged.
    const QStringList parts = text.split(PictureMarker);
    QString printable = printableText(parts.first());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        printable += PictureMarker;
        printable += printableText(parts[i]);
    }
    PictureRef ref;
    for (QChar c : printable) {
        if (c == LineFeed) {
            if (pictureLineDue(ref)) {
                placePicture(ref);
            } else {
                drawPiece();
                lineFeed();
            }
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

void TextChannel::drawPiece()
{
    // A marker that makes no picture line prints as any character GBK cannot hold.
    static const QString unprintableMarker = printableText(QString(PictureMarker));
    m_piece.replace(PictureMarker, unprintableMarker);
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
