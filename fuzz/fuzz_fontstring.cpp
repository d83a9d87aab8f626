// Arbitrary text as a font description string. StringToFont either applies it or throws
// XpError; what it applied, written by FontToString, must be a description StringToFont reads
// back to the same font, and one more round must change nothing.

#include "FuzzSupport.h"

#include "base/Error.h"
#include "settings/FontString.h"

namespace {

QString describe(const FontRecord &f)
{
    return QStringLiteral("%1 (colour %2 height %3 size %4 ppi %5 pitch %6 charset %7 "
                          "bold %8 italic %9 underline %10 strikeOut %11)")
        .arg(Escaped(FontToString(f)))
        .arg(f.colour, 0, 16)
        .arg(f.height)
        .arg(f.size())
        .arg(f.pixelsPerInch)
        .arg(f.pitch)
        .arg(f.charset)
        .arg(f.bold)
        .arg(f.italic)
        .arg(f.underline)
        .arg(f.strikeOut);
}

bool sameExceptHeight(const FontRecord &a, const FontRecord &b)
{
    FontRecord c = b;
    c.height = a.height;
    return a == c;
}

// Applies a description that must be good.
FontRecord applied(const QString &text, const FontRecord &start, const char *what)
{
    FontRecord font = start;
    try {
        StringToFont(text, font);
    } catch (const XpError &e) {
        Fail(what, {Escaped(text), e.message()});
    }
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = TextFromBytes(data, size);
    const FontRecord start;
    FontRecord font = start;
    try {
        StringToFont(text, font);
    } catch (const XpError &e) {
        if (text.size() < 33) {
            Check(e.message() == QStringLiteral("Error Font Format String"),
                  "a short text gave another error", {Escaped(text), e.message()});
            Check(font == start, "a short text changed the font", {describe(font)});
        }
        (void)FontToString(font); // a partly applied font is still written
        return 0;
    }
    Check(text.size() >= 33, "a short text was accepted", {Escaped(text)});
    Check(!font.name.isEmpty(), "the face name became empty", {Escaped(text)});
    Check(font.name == start.name || text.mid(32).startsWith(font.name),
          "the face name is not the text's", {Escaped(text), describe(font)});

    // What was read is written again; read at the same resolution it gives the font back,
    // except that the height follows from the rounded size (and not from the height field).
    const QString written = FontToString(font);
    const FontRecord again = applied(written, font, "a written font string was refused");
    Check(sameExceptHeight(font, again), "a written font string read back to another font",
          {QStringLiteral("read:    ") + describe(font),
           QStringLiteral("written: ") + Escaped(written),
           QStringLiteral("again:   ") + describe(again)});
    // Where the resolution keeps size and height one to one the size survives, and from then
    // on a round changes nothing.
    if (font.pixelsPerInch >= 72 && font.size() >= 0 && font.size() <= 0xFFFF) {
        Check(again.size() == font.size(), "the size changed in a round",
              {describe(font), describe(again)});
        const FontRecord third
            = applied(FontToString(again), again, "a second written font string was refused");
        Check(third == again, "a second round changed the font",
              {describe(again), describe(third)});
    }
    return 0;
}
