// EncodeEscPos on arbitrary text and options. The bytes are always a valid stream for the
// printer: only the known commands (reset, Chinese mode, bold, underline, cut, drawer) in
// their places, text in the paper's code page without control characters, every line ended by
// LF and no wider than the paper (unless one character alone is), a line the code page cannot
// hold drawn as a raster picture of the paper's width instead, nothing of the text lost or
// added, the cut last but for the drawer pulse. The lines are read back from the bytes alone
// (the roll is laid out once, by the encoder), and for a short text compared with the roll
// the print preview shows.

#include "FuzzSupport.h"

#include "tests/common/EscPosStream.h"
#include "base/CodePage.h"
#include "receipt/EscPos.h"
#include "receipt/RasterImage.h"

#include <QImage>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace EscPosStream;

namespace {

// The text as it should come out on paper, lines joined: CR, LF and FF gone, other control
// characters as "?", "¥" as "￥", a picture marker that makes no picture line as "?". Into
// `out`, a buffer kept from run to run.
void printedText(const QString &text, QString &out)
{
    out.resize(0);
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\f')
            continue;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ObjectReplacementCharacter)
            c = u'?';
        else if (c.unicode() == 0xa5)
            c = QChar(char16_t(0xffe5));
        out.append(c);
    }
}

// The columns `line` takes (CodePage::Columns), and whether the code page holds every
// character of it (CodePage::AppendPrinterBytes), in one pass: ASCII, most of a line, takes one
// column and is in every code page.
qsizetype measure(QStringView line, CodePage::Encoding encoding, bool &held)
{
    // One buffer for every line of the run rather than one each.
    static QByteArray bytes;
    bytes.resize(0);
    held = true;
    qsizetype columns = 0;
    for (qsizetype at = 0; at < line.size(); ++at) {
        char32_t codePoint = line[at].unicode();
        if (codePoint < 0x80) {
            ++columns;
            continue;
        }
        if (line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(line[at], line[at + 1]), ++at;
        columns += CodePage::Columns(codePoint);
        held = held && CodePage::AppendPrinterBytes(bytes, codePoint, encoding);
    }
    return columns;
}

// A drawn line as one row of blank dots across the paper, the text it was asked to draw kept:
// the stream around it is what this target checks; the letters are Qt's (tests/receipt/
// tst_escpos draws them), and fonts would make a run a hundred times slower. The texts are
// kept one after the other in one buffer, emptied but not freed from run to run.
QString drawnText;
QList<qsizetype> drawnEnds;

QStringView drawn(qsizetype i)
{
    const qsizetype start = i > 0 ? drawnEnds.at(i - 1) : 0;
    return QStringView(drawnText).sliced(start, drawnEnds.at(i) - start);
}

QImage blankLine(const QString &text, int, int dots)
{
    drawnText.append(text);
    drawnEnds.append(drawnText.size());
    // Made again only when the paper's width changes; handed out shared, never copied.
    static QImage line;
    if (line.width() != std::max(dots, 1)) {
        line = QImage(std::max(dots, 1), 1, QImage::Format_Mono);
        line.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        line.fill(0);
    }
    return line;
}

// The code pages' names as the stream reader decodes them, in the order of CodePage::Encoding.
constexpr const char *CodecNames[] = {"GBK", "GB18030", "Big5"};

// A text no longer than this is also laid out as the preview's roll (EscPosRoll) and compared
// with what the printer got; a longer one would only repeat the same code at twice the cost.
constexpr qsizetype RollCheckLength = 32;

struct Checked
{
    const QString &text;
    const EscPosOptions &options;

    // What went in, for a report: made only when a check fails.
    QStringList input() const
    {
        return {QStringLiteral("columns %1 cut %2 drawer %3 bold %4 underline %5 encoding %6")
                    .arg(options.columns)
                    .arg(options.cut)
                    .arg(options.drawer)
                    .arg(options.bold)
                    .arg(options.underline)
                    .arg(int(options.encoding)),
                Escaped(text)};
    }
    [[noreturn]] void fail(const char *what, const QStringList &more = {}) const
    {
        Fail(what, input() + more);
    }
};

// The stream's frame: nothing unknown, nothing cut short, every byte of text plain in its code
// page, the commands asked for in their places and nothing but text and pictures between them.
void checkFrame(const Stream &s, const Checked &run)
{
    const EscPosOptions &options = run.options;
    if (s.strayCommandBytes != 0)
        run.fail("an unknown ESC, FS or GS sequence");
    if (s.badRaster != 0)
        run.fail("a raster command cut short or of the wrong width");
    if (!s.badText.isEmpty())
        run.fail("text that is not plain in its code page", s.badText);
    if (!s.unterminated.isEmpty())
        run.fail("the last line has no LF");

    // Compared in place: no list is made for a run that passes.
    std::array<QStringView, 5> head{u"ESC @", u"FS &"};
    qsizetype heads = 2;
    if (options.bold)
        head[heads++] = u"ESC E 1";
    if (options.underline)
        head[heads++] = u"ESC - 1", head[heads++] = u"FS - 1";
    std::array<QStringView, 2> tail;
    qsizetype tails = 0;
    if (options.cut)
        tail[tails++] = u"GS V 66 0";
    if (options.drawer)
        tail[tails++] = u"ESC p 0 25 250";
    const QStringList &shape = s.shape;
    bool inPlace = shape.size() >= heads + tails
                   && std::equal(head.begin(), head.begin() + heads, shape.begin())
                   && std::equal(tail.begin(), tail.begin() + tails, shape.end() - tails);
    for (qsizetype i = heads; inPlace && i < shape.size() - tails; ++i)
        inPlace = shape[i] == u"<text>" || shape[i] == u"GS v 0";
    if (!inPlace)
        run.fail("the commands are not in their places", {shape.join(u' ')});
}

// One line on the roll as the printer got it: text the code page holds, or a drawn line of
// text it does not; no wider than the paper unless one character alone is.
void checkLine(QStringView shown, bool isDrawn, const Checked &run)
{
    const int columns = std::max(run.options.columns, 1);
    const bool oneCharacter
        = shown.size() == 1 || (shown.size() == 2 && shown[0].isHighSurrogate());
    bool held = false;
    if (!(measure(shown, run.options.encoding, held) <= columns || oneCharacter))
        run.fail("a line wider than the paper", {Escaped(shown.toString())});
    if (isDrawn == held)
        run.fail("a line drawn that the code page holds, or sent as text that it does not",
                 {Escaped(shown.toString())});
}

// The stream's line `i`.
QStringView lineOf(const Stream &s, qsizetype i)
{
    const qsizetype start = i > 0 ? s.lineEnds[i - 1] : 0;
    return QStringView(s.text).sliced(start, s.lineEnds[i] - start);
}

// The preview's roll, line by line the same as the stream's lines and drawn lines in order.
void checkRoll(const Stream &s, const Checked &run)
{
    qsizetype line = 0;
    qsizetype band = 0;
    for (const RollLine &rolled : EscPosRoll(run.text, run.options.columns, run.options.encoding)) {
        const bool same
            = rolled.drawn.isEmpty()
                  ? line < s.lineEnds.size()
                        && (band == s.linesBeforeBand.size() || s.linesBeforeBand[band] > line)
                        && CodePage::Decode(rolled.text, run.options.encoding) == lineOf(s, line++)
                  : band < drawnEnds.size() && s.linesBeforeBand[band] == line
                        && rolled.drawn == drawn(band++);
        if (!same || rolled.picture)
            run.fail("the preview's roll is not what the printer got");
    }
    if (line != s.lineEnds.size() || band != drawnEnds.size())
        run.fail("the preview's roll is not what the printer got");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    EscPosOptions options;
    options.columns = in.ConsumeIntegralInRange<int>(-4, 80);
    options.cut = in.ConsumeBool();
    options.drawer = in.ConsumeBool();
    options.bold = in.ConsumeBool();
    options.underline = in.ConsumeBool();
    options.encoding = CodePage::Encoding(in.ConsumeIntegralInRange<int>(0, 2));
    options.drawLine = blankLine;
    const std::vector<std::uint8_t> rest = in.ConsumeRemainingBytes<std::uint8_t>();
    const QString text = TextFromBytes(rest.data(), rest.size());
    const Checked run{text, options};

    drawnText.resize(0);
    drawnEnds.resize(0);
    const QByteArray bytes = EncodeEscPos(text, options);
    const Stream s = Parse(bytes, CodecNames[int(options.encoding)], Detail::Lean);
    checkFrame(s, run);

    // Every drawn line a band of its own, one row of the blank line (no dot inked), the paper's
    // width; the lines in the stream's order, the drawn ones among them where their bands are.
    if (s.linesBeforeBand.size() != drawnEnds.size())
        run.fail("drawn lines lost or added");
    qsizetype rows = 0;
    for (const QSize &picture : s.pictureSizes) {
        if (picture.width() != (PaperDots(options) + 7) / 8 * 8)
            run.fail("a drawn line not the paper's width");
        rows += picture.height();
    }
    if (rows != drawnEnds.size())
        run.fail("drawn lines lost or added");
    if (s.inkedBytes != 0)
        run.fail("dots inked in a blank drawn line");
    static QString joined;
    joined.resize(0);
    qsizetype band = 0;
    for (qsizetype line = 0; line <= s.lineEnds.size(); ++line) {
        for (; band < drawnEnds.size() && s.linesBeforeBand[band] == line; ++band) {
            checkLine(drawn(band), true, run);
            joined += drawn(band);
        }
        if (line < s.lineEnds.size()) {
            checkLine(lineOf(s, line), false, run);
            joined += lineOf(s, line);
        }
    }
    static QString printed;
    printedText(text, printed);
    if (joined != printed)
        run.fail("text lost or added on the way", {Escaped(joined)});
    if (text.size() <= RollCheckLength)
        checkRoll(s, run);
    return 0;
}
