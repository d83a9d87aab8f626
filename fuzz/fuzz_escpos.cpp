// EncodeEscPos on arbitrary text and options. The bytes are always a valid stream for the
// printer: only the known commands (reset, Chinese mode, bold, underline, cut, drawer) in
// their places, text that is GBK without control characters, every line ended by LF and no
// wider than the paper (unless one character alone is), nothing of the text lost or added,
// the cut last but for the drawer pulse.

#include "FuzzSupport.h"

#include "tests/common/EscPosStream.h"
#include "base/CodePage.h"
#include "receipt/EscPos.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

using namespace EscPosStream;

namespace {

// The text as it should come out on paper, lines joined: what GBK can hold, CR, LF and FF
// gone, other control characters as "?".
QString printedText(const QString &text)
{
    QString out = CodePage::FromAnsi(CodePage::ToAnsi(text));
    out.remove(u'\r').remove(u'\n').remove(u'\f');
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    }
    return out;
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
    const std::vector<std::uint8_t> rest = in.ConsumeRemainingBytes<std::uint8_t>();
    const QString text = TextFromBytes(rest.data(), rest.size());

    const QByteArray bytes = EncodeEscPos(text, options);
    const Stream s = Parse(bytes);
    const QStringList input{QStringLiteral("columns %1 cut %2 drawer %3 bold %4 underline %5")
                                .arg(options.columns)
                                .arg(options.cut)
                                .arg(options.drawer)
                                .arg(options.bold)
                                .arg(options.underline),
                            Escaped(text)};

    Check(s.strayCommandBytes == 0, "an unknown ESC, FS or GS sequence", input);
    Check(s.badText.isEmpty(), "text that is not plain GBK", input + s.badText);
    Check(s.unterminated.isEmpty(), "the last line has no LF", input);

    QStringList shape{QStringLiteral("ESC @"), QStringLiteral("FS &")};
    if (options.bold)
        shape << QStringLiteral("ESC E 1");
    if (options.underline)
        shape << QStringLiteral("ESC - 1") << QStringLiteral("FS - 1");
    if (!s.lines.isEmpty())
        shape << QStringLiteral("<text>");
    if (options.cut)
        shape << QStringLiteral("GS V 66 0");
    if (options.drawer)
        shape << QStringLiteral("ESC p 0 25 250");
    Check(s.shape == shape, "the commands are not in their places",
          input + QStringList{s.shape.join(u' ')});

    const int columns = std::max(options.columns, 1);
    for (const QString &line : s.lines) {
        const bool oneCharacter
            = line.size() == 1 || (line.size() == 2 && line[0].isHighSurrogate());
        Check(CodePage::AnsiLength(line) <= columns || oneCharacter, "a line wider than the paper",
              input + QStringList{Escaped(line)});
    }
    Check(s.lines.join(QString()) == printedText(text), "text lost or added on the way",
          input + QStringList{Escaped(s.lines.join(u'|'))});
    return 0;
}
