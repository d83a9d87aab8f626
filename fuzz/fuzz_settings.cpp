// Bytes as printerset.ini: loaded as at start-up, saved over the same file as a print does,
// and loaded again as at the next start. The second load must give what the first one gave:
// a save may not lose, change or corrupt anything that was loaded, nor make the file unreadable.

#include "FuzzSupport.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "settings/FontString.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// What the window holds before it reads the file (its layout's texts).
Settings startState()
{
    Settings s;
    s.margins.leadingSpaces = QStringLiteral("2");
    s.margins.blankBefore = QStringLiteral("2");
    s.margins.blankAfter = QStringLiteral("3");
    s.merchant.phone = QStringLiteral(u"（010）1234567");
    s.merchant.closing = QStringLiteral(u"谢谢惠顾，欢迎下次光临！");
    s.merchant.address = QStringLiteral(u"XX省XX市XX街道");
    s.merchant.name = QStringLiteral(u"               XXX会所");
    return s;
}

struct Loaded
{
    Settings settings = startState();
    QStringList problems;
};

Loaded load(const QString &path)
{
    Loaded result;
    result.problems = LoadSettingsFile(path, result.settings);
    return result;
}

// The font as the next start sees it. FontToString writes the size, and StringToFont turns it
// back into a height at the resolution the window's font had before (96 pixels per inch), so
// a font stored at another resolution comes back with another height and size; that is how
// the font string is defined. Everything else of the font must come back.
QString describeFont(const FontRecord &font, bool withSize)
{
    QString text = QStringLiteral("colour %1 ppi %2 pitch %3 charset %4 style %5%6%7%8 name %9")
                       .arg(font.colour, 0, 16)
                       .arg(font.pixelsPerInch)
                       .arg(font.pitch)
                       .arg(font.charset)
                       .arg(int(font.bold))
                       .arg(int(font.italic))
                       .arg(int(font.underline))
                       .arg(int(font.strikeOut))
                       .arg(Escaped(font.name));
    if (withSize)
        text += QStringLiteral(" height %1 size %2").arg(font.height).arg(font.size());
    return text;
}

// Every field, prices as the text they are saved as: the file keeps 15 significant digits.
QStringList describe(const Loaded &l, bool fontWithSize)
{
    const Settings &s = l.settings;
    QStringList lines;
    for (const QString &problem : l.problems)
        lines.append(QStringLiteral("problem ") + Escaped(problem));
    for (const Product &p : s.products)
        lines.append(QStringLiteral("product %1 = %2")
                         .arg(Escaped(p.name), Conversions::FormatGeneral(p.unitPrice)));
    for (const QString &raw : s.unread.products)
        lines.append(QStringLiteral("unread product ") + Escaped(raw));
    for (const QString &op : s.operators)
        lines.append(QStringLiteral("operator ") + Escaped(op));
    if (s.unread.font)
        lines.append(QStringLiteral("unread font ") + Escaped(*s.unread.font));
    lines.append(QStringLiteral("font ") + describeFont(s.font, fontWithSize));
    for (const QString &text :
         {s.margins.leadingSpaces, s.margins.blankBefore, s.margins.blankAfter, s.merchant.phone,
          s.merchant.closing, s.merchant.address, s.merchant.name})
        lines.append(QStringLiteral("text ") + Escaped(text));
    // The sections no box shows, key by key.
    const ReceiptPrinterSetup &printer = s.receiptPrinter;
    lines.append(QStringLiteral("printer %1 %2:%3 %4 status %5 undelivered %6")
                     .arg(int(printer.connection))
                     .arg(Escaped(printer.host))
                     .arg(printer.port)
                     .arg(Escaped(printer.device))
                     .arg(int(printer.askStatus))
                     .arg(printer.cupsUndelivered.count()));
    lines.append(QStringLiteral("paper columns %1 cut %2 drawer %3 dots %4 encoding %5")
                     .arg(s.paper.columns)
                     .arg(int(s.paper.cut))
                     .arg(int(s.paper.drawer))
                     .arg(s.paper.dots)
                     .arg(int(s.paper.encoding)));
    const ReceiptContent &content = s.receiptContent;
    for (const QString &text : {content.logo, content.qrText, content.qrImage, content.qrCaption})
        lines.append(QStringLiteral("content ") + Escaped(text));
    lines.append(QStringLiteral("number %1").arg(int(content.number)));
    lines.append(
        QStringLiteral("shop %1 till %2").arg(Escaped(s.shopServer.server)).arg(s.shopServer.till));
    return lines;
}

const QString &filePath()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("printerset.ini"));
    return path;
}

// A section of its own after the fuzz bytes: the parser must reach it, and a save must keep
// it, as it keeps every section it does not write. (UTF-16 files get none: appended ASCII
// would not be UTF-16.)
const QString SentinelSection = QStringLiteral("fuzz-sentinel");
const QByteArray Sentinel = "\n[fuzz-sentinel]\nend=kept\n";

void checkSentinel(const QString &path, const char *what)
{
    IniFile ini(path);
    ini.load();
    const auto value = ini.value(SentinelSection, QStringLiteral("end"));
    Check(value == QStringLiteral("kept"), what,
          {Escaped(value.value_or(QStringLiteral("(none)")))});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString &path = filePath();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail("cannot write the input file", {path});
        file.write(bytes);
        if (!utf16)
            file.write(Sentinel);
    }
    if (!utf16)
        checkSentinel(path, "the file was not read to its end");

    const Loaded first = load(path);
    try {
        SaveSettingsFile(path, first.settings);
    } catch (const XpError &e) {
        Fail("saving what was loaded failed", {e.message()});
    }
    if (!utf16)
        checkSentinel(path, "a save lost a section it does not write");
    const Loaded second = load(path);

    // A font read at 96 pixels per inch keeps its height and size; see describeFont.
    const bool fontWithSize = first.settings.font.pixelsPerInch == 96;
    const QStringList before = describe(first, fontWithSize);
    const QStringList after = describe(second, fontWithSize);
    if (before != after) {
        QStringList report;
        for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
            const QString a = before.value(i), b = after.value(i);
            report.append((a == b ? QStringLiteral("  ") : QStringLiteral("! ")) + a
                          + QStringLiteral("  ->  ") + b);
        }
        Fail("a save changed what the next load reads", report);
    }
    return 0;
}
