#include "EscPos.h"

#include "RasterImage.h"
#include "TextChannel.h"

#include "base/CodePage.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace {

// The commands sent; nothing else but text and LF reaches the printer.
constexpr QByteArrayView Initialize("\x1b\x40", 2);  // ESC @: reset the modes left by the last job
constexpr QByteArrayView ChineseMode("\x1c\x26", 2); // FS &: double-byte GBK characters
constexpr QByteArrayView BoldOn("\x1b\x45\x01", 3);  // ESC E 1
constexpr QByteArrayView UnderlineOn("\x1b\x2d\x01", 3); // ESC - 1: single-byte characters
// FS - 1: many printers underline double-byte characters only by their own command, so a
// Chinese receipt asked to underline gets both.
constexpr QByteArrayView ChineseUnderlineOn("\x1c\x2d\x01", 3);
// GS V 66 n: feed the last line past the cutter (plus n motion units, none here: the
// receipt's own blank units are the margin), then cut leaving a hinge.
constexpr QByteArrayView FeedAndPartialCut("\x1d\x56\x42\x00", 4);
// ESC p 0 25 250: a pulse on drawer pin 2, on for 50 ms, off for 500 ms.
constexpr QByteArrayView DrawerPulse("\x1b\x70\x00\x19\xfa", 5);
constexpr char LineFeed = '\n';

// A roll of paper `columns` columns wide (CodePage::Columns), a page that never fills: the
// lines as the channel draws them, handed on one by one (textLine, pictureLine) in order.
class ColumnCanvas : public Canvas
{
public:
    explicit ColumnCanvas(int columns)
        : m_columns(columns)
    {
        // A line is at most two UTF-16 units a column (a wider character alone excepted); a
        // paper of absurd width grows its line as it goes.
        m_line.reserve(2 * qsizetype(std::min(columns, 512)) + 2);
    }

    int pageWidth() const override { return m_columns; }
    int pageHeight() const override { return UnboundedHeight; }
    int textWidth(const QString &text) const override { return int(CodePage::Columns(text)); }
    // `text` is one character: one UTF-16 unit, or a surrogate pair.
    int characterWidth(QStringView text) const override
    {
        const char16_t first = text.first().unicode();
        if (text.size() == 1)
            return first < 0x80 ? 1 : CodePage::Columns(char32_t(first));
        return int(CodePage::Columns(text));
    }
    bool widthsAddUp() const override { return true; }
    // Line positions mean nothing on a stream; no height keeps the channel's count small.
    int textHeight(const QString &) const override { return 0; }
    int fullHeight() const override { return 0; }

    void drawText(int, int, const QString &text) override
    {
        m_line += text;
        m_lineOpen = true;
    }
    void lineEnded() override
    {
        textLine(m_line);
        // Emptied but kept: the next line is written into the same buffer.
        m_line.resize(0);
        m_lineOpen = false;
    }
    // A picture takes no column: the printer prints it between two lines, across its dots.
    bool drawsPictures() const override { return true; }
    QSize pictureSize(const PictureRef &) const override { return QSize(0, 0); }
    void drawPicture(int, int, const PictureRef &ref) override
    {
        if (m_lineOpen)
            lineEnded();
        pictureLine(ref);
    }
    // A roll has no pages, but text after a form feed starts at the left again, so an open
    // line is ended (on a sheet it would begin the next page).
    void newPage() override
    {
        if (m_lineOpen)
            lineEnded();
    }
    // The printer prints a line only when it gets its LF, and cuts only at a line's start.
    void finish()
    {
        if (m_lineOpen)
            lineEnded();
    }

protected:
    // A line of text as the channel drew it, without its line feed.
    virtual void textLine(const QString &line) = 0;
    virtual void pictureLine(const PictureRef &ref) = 0;

    // Appends `line` in the code page to `out`; false, and `out` as it was, when the code page
    // lacks one of its characters. A control character or DEL would start a command or move
    // the head: the channel counted it as one column, so it prints as one "?". No byte of a
    // code page's multi-byte character is one.
    static bool appendEncoded(QByteArray &out, const QString &line, CodePage::Encoding encoding)
    {
        const qsizetype start = out.size();
        for (qsizetype at = 0; at < line.size();) {
            // Printable ASCII, most of a receipt, is itself in every code page.
            const char16_t unit = line[at].unicode();
            if (unit >= 0x20 && unit < 0x7f) {
                out.append(char(unit));
                ++at;
                continue;
            }
            const char32_t codePoint = codePointAt(line, at);
            at += codePoint > 0xffff ? 2 : 1;
            if (!CodePage::AppendPrinterBytes(out, codePoint, encoding)) {
                out.truncate(start);
                return false;
            }
        }
        return true;
    }

    // The line with each control character as "?"; copied only when it has one.
    static QString withoutControls(const QString &line)
    {
        const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
        if (std::none_of(line.begin(), line.end(), control))
            return line;
        QString shown = line;
        std::replace_if(shown.begin(), shown.end(), control, QChar(u'?'));
        return shown;
    }

private:
    // The code point at `at`, a control character or DEL as "?", a lone surrogate as itself.
    static char32_t codePointAt(const QString &line, qsizetype at)
    {
        const QChar c = line[at];
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return U'?';
        if (c.isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, line[at + 1]);
        return c.unicode();
    }

    int m_columns;
    QString m_line;
    bool m_lineOpen = false;
};

// The roll's lines collected: text in the code page where it holds them, else the line to be
// drawn.
class RollCanvas final : public ColumnCanvas
{
public:
    RollCanvas(int columns, CodePage::Encoding encoding)
        : ColumnCanvas(columns)
        , m_encoding(encoding)
    {}

    QList<RollLine> lines()
    {
        finish();
        return std::move(m_lines);
    }

private:
    void textLine(const QString &line) override
    {
        QByteArray bytes;
        bytes.reserve(line.size() * 2);
        if (appendEncoded(bytes, line, m_encoding))
            m_lines.append({std::move(bytes), std::nullopt, QString()});
        else
            m_lines.append({QByteArray(), std::nullopt, ownCopy(withoutControls(line))});
    }
    void pictureLine(const PictureRef &ref) override
    {
        m_lines.append({QByteArray(), ref, QString()});
    }

    // A copy of its own, so that the canvas's line buffer is not shared and is kept.
    static QString ownCopy(QString text)
    {
        text.detach();
        return text;
    }

    CodePage::Encoding m_encoding;
    QList<RollLine> m_lines;
};

// What a line the code page cannot hold is drawn as: 30 dots of the printer's default line
// spacing, 24 of them its characters (ESC/POS font A).
constexpr int DrawnLineDots = 30;
constexpr int DrawnCharacterDots = 24;

void appendDrawnLine(QByteArray &out, const QString &text, const EscPosOptions &options, int dots)
{
    const int columns = std::max(options.columns, 1);
    AppendRaster(out, options.drawLine ? options.drawLine(text, columns, dots)
                                       : DrawTextLine(text, columns, dots, options));
}

// The roll's lines as the printer's bytes, appended to `out` as the channel ends each line:
// no list of lines, nor a buffer for each (a receipt is encoded without an allocation per
// line). `pictures` null: picture lines are left out.
class StreamCanvas final : public ColumnCanvas
{
public:
    StreamCanvas(QByteArray &out, const EscPosOptions &options, const ReceiptPictures *pictures)
        : ColumnCanvas(std::max(options.columns, 1))
        , m_out(out)
        , m_options(options)
        , m_dots(PaperDots(options))
        , m_pictures(pictures)
    {}

    using ColumnCanvas::finish;

private:
    void textLine(const QString &line) override
    {
        if (appendEncoded(m_out, line, m_options.encoding))
            m_out += LineFeed;
        else
            appendDrawnLine(m_out, withoutControls(line), m_options, m_dots);
    }
    // The printer starts a raster image at the left of a new line and ends it there, so a
    // picture needs no command around it: the line before it was ended by its LF.
    void pictureLine(const PictureRef &ref) override
    {
        if (!m_pictures)
            return;
        RasterOptions raster;
        raster.centreOnDots = m_dots;
        const QImage picture = m_pictures->value(ref.hash);
        AppendRaster(m_out, PrintedPicture(picture, ref.role, m_dots), raster);
    }

    QByteArray &m_out;
    const EscPosOptions &m_options;
    int m_dots;
    const ReceiptPictures *m_pictures;
};

void appendLines(QByteArray &out, const QString &text, const EscPosOptions &options,
                 const ReceiptPictures *pictures)
{
    StreamCanvas canvas(out, options, pictures);
    TextChannel channel(canvas);
    channel.write(text);
    channel.flush();
    canvas.finish();
}

} // namespace

int PaperDots(const EscPosOptions &options)
{
    return options.dots > 0 ? options.dots : PaperDotsForColumns(options.columns);
}

QList<RollLine> EscPosRoll(const QString &receiptText, int columns, CodePage::Encoding encoding)
{
    RollCanvas canvas(std::max(columns, 1), encoding);
    TextChannel channel(canvas);
    channel.write(receiptText);
    channel.flush();
    return canvas.lines();
}

QList<QByteArray> EscPosPaperLines(const QString &receiptText, int columns)
{
    QList<QByteArray> lines;
    for (RollLine &line : EscPosRoll(receiptText, columns)) {
        if (!line.picture && line.drawn.isEmpty())
            lines.append(std::move(line.text));
    }
    return lines;
}

QByteArray EncodeEscPos(const QString &receiptText, const EscPosOptions &options,
                        const ReceiptPictures &pictures)
{
    CheckPictures(receiptText, pictures);

    QByteArray out;
    out.reserve(receiptText.size() * 2 + 32);
    out.append(Initialize);
    out.append(ChineseMode);
    if (options.bold)
        out.append(BoldOn);
    if (options.underline) {
        out.append(UnderlineOn);
        out.append(ChineseUnderlineOn);
    }

    appendLines(out, receiptText, options, &pictures);

    if (options.cut)
        out.append(FeedAndPartialCut);
    if (options.drawer)
        out.append(DrawerPulse);
    return out;
}

QByteArray EscPosTextLines(const QString &text, const EscPosOptions &options)
{
    QByteArray out;
    appendLines(out, text, options, nullptr);
    return out;
}

QImage DrawTextLine(const QString &text, int columns, int dots, const EscPosOptions &options)
{
    columns = std::max(columns, 1);
    dots = std::max(dots, 1);
    QImage line(dots, DrawnLineDots, QImage::Format_Grayscale8);
    line.fill(Qt::white);
    QFont font = options.face.isEmpty() ? QFont() : QFont(options.face);
    font.setPixelSize(DrawnCharacterDots);
    font.setBold(options.bold);
    font.setUnderline(options.underline);
    // Sharp dots: a thermal head prints no grey.
    font.setStyleStrategy(QFont::NoAntialias);
    QPainter painter(&line);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int top = (DrawnLineDots - DrawnCharacterDots) / 2;
    int column = 0;
    for (qsizetype at = 0; at < text.size() && column < columns;) {
        const qsizetype units
            = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
                  ? 2
                  : 1;
        const QString character = text.sliced(at, units);
        at += units;
        const int width = int(CodePage::Columns(character));
        // Each character in the dots its columns take, as the printer's font places them.
        const int left = column * dots / columns;
        const int right = std::min(column + width, columns) * dots / columns;
        painter.drawText(QRect(left, top, right - left, DrawnCharacterDots),
                         Qt::AlignCenter | Qt::TextDontClip, character);
        column += width;
    }
    painter.end();
    return line.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}
