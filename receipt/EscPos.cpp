#include "EscPos.h"

#include "RasterImage.h"
#include "TextChannel.h"

#include "base/CodePage.h"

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

// A roll of paper `columns` bytes wide: one unit per byte of the code page, a page that never
// fills, the lines collected as the channel draws them.
class ColumnCanvas final : public Canvas
{
public:
    explicit ColumnCanvas(int columns)
        : m_columns(columns)
    {}

    int pageWidth() const override { return m_columns; }
    int pageHeight() const override { return UnboundedHeight; }
    int textWidth(const QString &text) const override { return int(CodePage::AnsiLength(text)); }
    // Line positions mean nothing on a stream; no height keeps the channel's count small.
    int textHeight(const QString &) const override { return 0; }
    int fullHeight() const override { return 0; }

    void drawText(int, int, const QString &text) override
    {
        QByteArray bytes = CodePage::ToAnsi(text);
        // A byte below space, or DEL, would start a command or move the head: the channel
        // counted it as one column, so it prints as one "?". No byte of a double-byte GBK
        // character is below 0x40 or equal to 0x7F.
        std::replace_if(
            bytes.begin(), bytes.end(),
            [](char b) { return static_cast<unsigned char>(b) < 0x20 || b == 0x7f; }, '?');
        m_line += bytes;
        m_lineOpen = true;
    }
    void lineEnded() override
    {
        m_lines.append({m_line, std::nullopt});
        m_line.clear();
        m_lineOpen = false;
    }
    // A picture takes no column: the printer prints it between two lines, across its dots.
    bool drawsPictures() const override { return true; }
    QSize pictureSize(const PictureRef &) const override { return QSize(0, 0); }
    void drawPicture(int, int, const PictureRef &ref) override
    {
        if (m_lineOpen)
            lineEnded();
        m_lines.append({QByteArray(), ref});
    }
    // A roll has no pages, but text after a form feed starts at the left again, so an open
    // line is ended (on a sheet it would begin the next page).
    void newPage() override
    {
        if (m_lineOpen)
            lineEnded();
    }
    // The printer prints a line only when it gets its LF, and cuts only at a line's start.
    QList<RollLine> finish()
    {
        if (m_lineOpen)
            lineEnded();
        return std::move(m_lines);
    }

private:
    int m_columns;
    QList<RollLine> m_lines;
    QByteArray m_line;
    bool m_lineOpen = false;
};

} // namespace

int PaperDots(const EscPosOptions &options)
{
    return options.dots > 0 ? options.dots : PaperDotsForColumns(options.columns);
}

QList<RollLine> EscPosRoll(const QString &receiptText, int columns)
{
    ColumnCanvas canvas(std::max(columns, 1));
    TextChannel channel(canvas);
    channel.write(receiptText);
    channel.flush();
    return canvas.finish();
}

QList<QByteArray> EscPosPaperLines(const QString &receiptText, int columns)
{
    QList<QByteArray> lines;
    for (RollLine &line : EscPosRoll(receiptText, columns)) {
        if (!line.picture)
            lines.append(std::move(line.text));
    }
    return lines;
}

QByteArray EncodeEscPos(const QString &receiptText, const EscPosOptions &options,
                        const ReceiptPictures &pictures)
{
    CheckPictures(receiptText, pictures);
    const int dots = PaperDots(options);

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

    // The printer starts a raster image at the left of a new line and ends it there, so a
    // picture needs no command around it: the line before it was ended by its LF.
    for (const RollLine &line : EscPosRoll(receiptText, options.columns)) {
        if (line.picture) {
            RasterOptions raster;
            raster.centreOnDots = dots;
            const QImage picture = pictures.value(line.picture->hash);
            out += EncodeRaster(PrintedPicture(picture, line.picture->role, dots), raster);
            continue;
        }
        out += line.text;
        out += LineFeed;
    }

    if (options.cut)
        out.append(FeedAndPartialCut);
    if (options.drawer)
        out.append(DrawerPulse);
    return out;
}
