#include "CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <array>
#include <vector>

namespace CodePage {

namespace {

constexpr const char *CodecName = "GBK";

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(const QByteArray &bytes)
{
    for (char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    }
    return true;
}

// The encoders' names, in the order of Encoding.
constexpr const char *EncoderNames[] = {"GBK", "GB18030", "Big5"};

// A code point of the Basic Multilingual Plane as one code page holds it.
struct CachedBytes
{
    qint8 size = -1; // not looked up yet; 0: the code page lacks it
    std::array<char, 4> bytes{};
};

// The bytes of one code point of the Basic Multilingual Plane, none when the encoder cannot
// hold it or drops it (and none beyond the plane: GBK and Big5 end there, and printers' fonts
// draw none of GB18030's characters there). A fresh encoder is used each time because Qt's
// ICU-backed encoder keeps its error flag across resetState(); so that a long text is not one
// encoder per character, the answers are kept, per thread, per code page, and handed out
// without allocating.
CachedBytes bytesOf(char32_t codePoint, Encoding encoding)
{
    if (codePoint > 0xffff)
        return CachedBytes{0, {}};
    thread_local std::vector<CachedBytes> tables[std::size(EncoderNames)];
    std::vector<CachedBytes> &table = tables[int(encoding)];
    if (table.empty())
        table.resize(0x10000);
    CachedBytes &cached = table[codePoint];
    if (cached.size < 0) {
        const char32_t units[] = {codePoint};
        QStringEncoder encoder(EncoderNames[int(encoding)]);
        const QByteArray bytes = encoder.encode(QString::fromUcs4(units, 1));
        cached.size = qint8(!encoder.hasError() && bytes.size() <= 4 ? bytes.size() : 0);
        std::copy_n(bytes.constData(), cached.size, cached.bytes.begin());
    }
    return cached;
}

// The code point at `at`, and how many UTF-16 units it takes; a lone surrogate is itself.
char32_t codePointAt(QStringView text, qsizetype at, qsizetype &units)
{
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    }
    units = 1;
    return text[at].unicode();
}

// ICU substitutes "?" for a character GBK lacks but silently drops default-ignorable ones
// (zero-width space, joiners, soft hyphen, variation selectors...). Those must still take
// one byte on paper, so a text the encoder flagged is encoded again one code point at a
// time, and a code point that yields nothing becomes "?".
QByteArray encodeEachCodePoint(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 1;
        const char32_t codePoint = codePointAt(text, i, units);
        i += units;
        if (codePoint < 0x80) {
            out.append(char(codePoint));
            continue;
        }
        const CachedBytes bytes = bytesOf(codePoint, Encoding::Gbk);
        if (bytes.size <= 0)
            out.append('?');
        else
            out.append(bytes.bytes.data(), bytes.size);
    }
    return out;
}

// Whether printers' fonts draw a four-byte GB18030 character: CJK Extension A and the
// ideographs added to the unified block after GBK.
bool inPrintersFonts(char32_t codePoint)
{
    return (codePoint >= 0x3400 && codePoint <= 0x4dbf)
           || (codePoint >= 0x4e00 && codePoint <= 0x9fff);
}

} // namespace

QByteArray ToAnsi(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder encoder(CodecName);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    return encodeEachCodePoint(text);
}

QString FromAnsi(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(CodecName);
    return decoder.decode(bytes);
}

qsizetype AnsiLength(const QString &text)
{
    if (isAscii(text))
        return text.size();
    return ToAnsi(text).size();
}

char32_t PrintedForm(char32_t codePoint)
{
    return codePoint == 0xa5 ? char32_t(0xffe5) : codePoint;
}

// Whether a character is drawn two columns wide: the East Asian wide and full-width blocks
// and the emoji.
bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf)
           || (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff)
           || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60)
           || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1f64f)
           || (c >= 0x1f900 && c <= 0x1f9ff) || (c >= 0x20000 && c <= 0x3fffd);
}

int Columns(char32_t codePoint)
{
    codePoint = PrintedForm(codePoint);
    if (codePoint < 0x80)
        return 1;
    const int bytes = bytesOf(codePoint, Encoding::Gbk).size;
    if (bytes > 0)
        return bytes;
    return wide(codePoint) ? 2 : 1;
}

qsizetype Columns(QStringView text)
{
    qsizetype columns = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].unicode() < 0x80) {
            ++columns;
            ++i;
            continue;
        }
        qsizetype units = 1;
        columns += Columns(codePointAt(text, i, units));
        i += units;
    }
    return columns;
}

QString Decode(const QByteArray &bytes, Encoding encoding)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(EncoderNames[int(encoding)]);
    return decoder.decode(bytes);
}

bool AppendPrinterBytes(QByteArray &out, char32_t codePoint, Encoding encoding)
{
    codePoint = PrintedForm(codePoint);
    if (codePoint < 0x80) {
        out.append(char(codePoint));
        return true;
    }
    const CachedBytes bytes = bytesOf(codePoint, encoding);
    if (bytes.size <= 0 || (bytes.size == 1 ? 1 : 2) != Columns(codePoint))
        return false;
    if (bytes.size == 4 && !inPrintersFonts(codePoint))
        return false;
    out.append(bytes.bytes.data(), bytes.size);
    return true;
}

QByteArray PrinterBytes(char32_t codePoint, Encoding encoding)
{
    QByteArray bytes;
    AppendPrinterBytes(bytes, codePoint, encoding);
    return bytes;
}

} // namespace CodePage
