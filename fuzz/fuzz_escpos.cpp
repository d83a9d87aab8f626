// EncodeEscPos on arbitrary text and options. The bytes are always a valid stream for the
// printer: only the known commands (reset, Chinese mode, bold, underline, cut, drawer) in
// their places, text in the paper's code page without control characters, every line ended by
// LF and no wider than the paper (unless one character alone is), a line the code page cannot
// hold drawn as a raster picture of the paper's width instead, nothing of the text lost or
// added, the cut last but for the drawer pulse.

#include "FuzzSupport.h"

#include "tests/common/EscPosStream.h"
#include "base/CodePage.h"
#include "receipt/EscPos.h"
#include "receipt/RasterImage.h"

#include <QImage>
#include <QScopeGuard>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

using namespace EscPosStream;

namespace {

// The text as it should come out on paper, lines joined: CR, LF and FF gone, other control
// characters as "?", "¥" as "￥", a picture marker that makes no picture line as "?".
QString printedText(const QString &text)
{
    QString out = text;
    out.remove(u'\r').remove(u'\n').remove(u'\f');
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
        else if (c.unicode() == 0xa5)
            c = QChar(char16_t(0xffe5));
        else if (c == QChar::ObjectReplacementCharacter)
            c = u'?';
    }
    return out;
}

// Whether the code page holds every character of `line`.
bool held(const QString &line, CodePage::Encoding encoding)
{
    // One buffer for every line of the run rather than one each.
    static QByteArray bytes;
    bytes.resize(0);
    for (qsizetype at = 0; at < line.size(); ++at) {
        char32_t codePoint = line[at].unicode();
        if (line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(line[at], line[at + 1]), ++at;
        if (!CodePage::AppendPrinterBytes(bytes, codePoint, encoding))
            return false;
    }
    return true;
}

// A drawn line as one row of blank dots across the paper, the text it was asked to draw kept:
// the stream around it is what this target checks; the letters are Qt's (tests/receipt/
// tst_escpos draws them), and fonts would make a run a hundred times slower.
QStringList drawnTexts;

QImage blankLine(const QString &text, int, int dots)
{
    drawnTexts.append(text);
    // Made again only when the paper's width changes; handed out shared, never copied.
    static QImage line;
    if (line.width() != std::max(dots, 1)) {
        line = QImage(std::max(dots, 1), 1, QImage::Format_Mono);
        line.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        line.fill(0);
    }
    return line;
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

    // Emptied when the run ends, so that libFuzzer sees no memory held from one run to the next.
    const auto forget = qScopeGuard([] { drawnTexts = QStringList(); });
    const QByteArray bytes = EncodeEscPos(text, options);
    const Stream s = Parse(bytes);
    // What went in, for a report: made only when a check fails (it is most of a run's time).
    const auto input = [&] {
        return QStringList{QStringLiteral("columns %1 cut %2 drawer %3 bold %4 underline %5 "
                                          "encoding %6")
                               .arg(options.columns)
                               .arg(options.cut)
                               .arg(options.drawer)
                               .arg(options.bold)
                               .arg(options.underline)
                               .arg(int(options.encoding)),
                           Escaped(text)};
    };

    if (s.strayCommandBytes != 0)
        Fail("an unknown ESC, FS or GS sequence", input());
    if (s.badRaster != 0)
        Fail("a raster command cut short or of the wrong width", input());
    // The reader decodes GBK; of another code page only control bytes are wrong.
    for (const QString &bad : s.badText) {
        if (!(options.encoding != CodePage::Encoding::Gbk && !bad.startsWith(u"control")))
            Fail("text that is not plain in its code page", input() + s.badText);
    }
    if (!s.unterminated.isEmpty())
        Fail("the last line has no LF", input());

    QStringList head{QStringLiteral("ESC @"), QStringLiteral("FS &")};
    if (options.bold)
        head << QStringLiteral("ESC E 1");
    if (options.underline)
        head << QStringLiteral("ESC - 1") << QStringLiteral("FS - 1");
    QStringList tail;
    if (options.cut)
        tail << QStringLiteral("GS V 66 0");
    if (options.drawer)
        tail << QStringLiteral("ESC p 0 25 250");
    const QStringList shape = s.shape;
    bool inPlace = shape.size() >= head.size() + tail.size() && shape.first(head.size()) == head
                   && shape.last(tail.size()) == tail;
    for (qsizetype i = head.size(); inPlace && i < shape.size() - tail.size(); ++i)
        inPlace = shape[i] == u"<text>" || shape[i] == u"GS v 0";
    if (!inPlace)
        Fail("the commands are not in their places", input() + QStringList{shape.join(u' ')});

    // The roll's lines: text the code page holds, every other line drawn, none wider than the
    // paper; the drawn ones are the pictures in the stream, one band each.
    const int columns = std::max(options.columns, 1);
    QString joined;
    QStringList drawn;
    qsizetype textLines = 0;
    int drawnRows = 0;
    for (const RollLine &line : EscPosRoll(text, options.columns, options.encoding)) {
        const QString shown
            = line.drawn.isEmpty() ? CodePage::Decode(line.text, options.encoding) : line.drawn;
        const bool oneCharacter
            = shown.size() == 1 || (shown.size() == 2 && shown[0].isHighSurrogate());
        if (!(CodePage::Columns(shown) <= columns || oneCharacter))
            Fail("a line wider than the paper", input() + QStringList{Escaped(shown)});
        if (line.drawn.isEmpty() != held(shown, options.encoding))
            Fail("a line drawn that the code page holds, or sent as text that it does not",
                 input() + QStringList{Escaped(shown)});
        joined += shown;
        if (!line.drawn.isEmpty())
            drawn.append(line.drawn);
        textLines += line.drawn.isEmpty() ? 1 : 0;
        drawnRows += line.drawn.isEmpty() ? 0 : 1;
    }
    if (joined != printedText(text))
        Fail("text lost or added on the way", input() + QStringList{Escaped(joined)});
    if (s.lines.size() != textLines)
        Fail("text lines lost or added", input());
    int rows = 0;
    for (const QImage &picture : s.pictures) {
        if (picture.width() != (PaperDots(options) + 7) / 8 * 8)
            Fail("a drawn line not the paper's width", input());
        rows += picture.height();
    }
    if (!(rows == drawnRows && drawnTexts == drawn))
        Fail("drawn lines lost or added", input());
    return 0;
}
