#include "CodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

// ICU substitutes "?" for a character GBK lacks but silently drops default-ignorable ones
// (zero-width space, joiners, soft hyphen, variation selectors...). Those must still take
// one byte on paper, so a text the encoder flagged is encoded again one code point at a
// time, and a code point that yields nothing becomes "?". A fresh encoder is used each
// time because Qt's ICU-backed encoder keeps its error flag across resetState().
QByteArray encodeEachCodePoint(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QStringView unit = text.mid(i, len);
        i += len;
        if (len == 1 && unit[0].unicode() < 0x80) {
            out.append(char(unit[0].unicode()));
            continue;
        }
        QStringEncoder encoder(CodecName);
        const QByteArray bytes = encoder.encode(unit);
        if (bytes.isEmpty() || encoder.hasError())
            out.append('?');
        else
            out.append(bytes);
    }
    return out;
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

} // namespace CodePage
