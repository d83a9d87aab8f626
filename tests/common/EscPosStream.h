#pragma once

// Reading back what a receipt printer that speaks ESC/POS would get: the commands the program
// sends (ESC @, FS &, ESC E 1, ESC - 1, FS - 1, GS V 66 n, ESC p 0 25 250, GS v 0 with its
// raster bands) are recognised, LF ends a line, and every other byte is text, to be decoded
// from GBK.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>

namespace EscPosStream {

struct Stream
{
    // The commands in order, with "<text>" for each stretch of text and line feeds.
    QStringList shape;
    // Every line ended by LF, decoded from GBK; text after the last LF is `unterminated`.
    QStringList lines;
    QByteArray unterminated;
    // ESC, FS or GS bytes that start none of the known commands (they are kept as text).
    int strayCommandBytes = 0;
    // Bytes of text that are control characters (other than LF) or not valid GBK.
    QStringList badText;
    // The raster pictures as printed (Format_Mono, index 1 black, as wide as their rows' bytes
    // hold), bands that follow each other joined into one; "GS v 0" in the shape for each band.
    QList<QImage> pictures;
    // GS v 0 commands cut short or with another mode or width than the band before.
    int badRaster = 0;
};

namespace detail {

struct Command
{
    const char *name;
    QByteArray bytes; // the n of GS V 66 n is read separately
};

inline const std::array<Command, 7> &commands()
{
    static const std::array<Command, 7> known{{
        {"ESC @", QByteArray("\x1b\x40", 2)},
        {"FS &", QByteArray("\x1c\x26", 2)},
        {"ESC E 1", QByteArray("\x1b\x45\x01", 3)},
        {"ESC - 1", QByteArray("\x1b\x2d\x01", 3)},
        {"FS - 1", QByteArray("\x1c\x2d\x01", 3)},
        {"GS V 66", QByteArray("\x1d\x56\x42", 3)},
        {"ESC p 0 25 250", QByteArray("\x1b\x70\x00\x19\xfa", 5)},
    }};
    return known;
}

inline void endText(Stream &s, QByteArray &line, bool lineFeed)
{
    if (!lineFeed) {
        s.unterminated = line;
        return;
    }
    for (char b : std::as_const(line)) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x20 || u == 0x7f)
            s.badText << QStringLiteral("control byte 0x%1 in line %2")
                             .arg(u, 2, 16, QChar(u'0'))
                             .arg(s.lines.size() + 1);
    }
    // Plain ASCII needs no decoder, nor a look-up of one by name (one per line would be most
    // of a long stream's time).
    const bool ascii = std::all_of(line.begin(), line.end(), [](char b) { return b >= 0; });
    if (ascii) {
        s.lines << QString::fromLatin1(line);
        line.clear();
        return;
    }
    QStringDecoder decoder("GBK");
    const QString text = decoder.decode(line);
    if (decoder.hasError())
        s.badText << QStringLiteral("line %1 is not GBK: %2")
                         .arg(s.lines.size() + 1)
                         .arg(QString::fromLatin1(line.toHex(' ')));
    s.lines << text;
    line.clear();
}

// The picture whose rows `rows` holds, `rowBytes` a row, appended to the stream's pictures.
inline void endPicture(Stream &s, QByteArray &rows, int rowBytes, int count)
{
    if (rows.isEmpty())
        return;
    QImage picture(rowBytes * 8, count, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < count; ++y)
        memcpy(picture.scanLine(y), rows.constData() + qsizetype(y) * rowBytes, rowBytes);
    s.pictures << picture;
    rows.clear();
}

} // namespace detail

inline Stream Parse(const QByteArray &bytes)
{
    Stream s;
    QByteArray pending; // the rows of the picture being read
    int pendingRowBytes = 0;
    int pendingRows = 0;
    QByteArray line;
    bool inText = false;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
        const detail::Command *found = nullptr;
        // Every command starts with ESC, FS or GS: a text byte is not compared with each.
        const bool commandByte = rest[0] == '\x1b' || rest[0] == '\x1c' || rest[0] == '\x1d';
        for (const detail::Command &c : detail::commands()) {
            if (commandByte && rest.startsWith(c.bytes)
                && (c.bytes[0] != '\x1d' || rest.size() > c.bytes.size()))
                found = &c;
        }
        if (found) {
            detail::endPicture(s, pending, pendingRowBytes, pendingRows);
            if (!line.isEmpty()) {
                // Text cut short by a command: a line of its own, reported.
                s.badText << QStringLiteral("text not ended by LF before %1").arg(found->name);
                detail::endText(s, line, true);
                s.lines.last().prepend(QStringLiteral("<no LF>"));
            }
            QString name = QString::fromLatin1(found->name);
            i += found->bytes.size();
            if (name == u"GS V 66")
                name += u' ' + QString::number(static_cast<unsigned char>(bytes[i++]));
            s.shape << name;
            inText = false;
            continue;
        }
        if (commandByte && rest.startsWith(QByteArrayView("\x1d\x76\x30", 3))) {
            if (!line.isEmpty()) {
                s.badText << QStringLiteral("text not ended by LF before GS v 0");
                detail::endText(s, line, true);
            }
            const bool joined = !s.shape.isEmpty() && s.shape.last() == u"GS v 0";
            s.shape << QStringLiteral("GS v 0");
            inText = false;
            if (rest.size() < 8 || rest[3] != 0) {
                ++s.badRaster;
                break;
            }
            const int rowBytes = quint8(rest[4]) | quint8(rest[5]) << 8;
            const int rows = quint8(rest[6]) | quint8(rest[7]) << 8;
            if (rest.size() < 8 + qsizetype(rowBytes) * rows || rowBytes == 0) {
                ++s.badRaster;
                break;
            }
            // Bands that follow each other are one picture: their rows gathered, the picture
            // made once the run ends (joining image by image would copy it at every band).
            if (joined && pendingRowBytes == rowBytes) {
                pendingRows += rows;
            } else {
                if (joined)
                    ++s.badRaster;
                detail::endPicture(s, pending, pendingRowBytes, pendingRows);
                pendingRowBytes = rowBytes;
                pendingRows = rows;
            }
            pending.append(rest.data() + 8, qsizetype(rowBytes) * rows);
            i += 8 + qsizetype(rowBytes) * rows;
            continue;
        }
        detail::endPicture(s, pending, pendingRowBytes, pendingRows);
        const char b = bytes[i++];
        if (!inText) {
            s.shape << QStringLiteral("<text>");
            inText = true;
        }
        if (b == '\n') {
            detail::endText(s, line, true);
            continue;
        }
        if (b == '\x1b' || b == '\x1c' || b == '\x1d')
            ++s.strayCommandBytes;
        line += b;
    }
    detail::endPicture(s, pending, pendingRowBytes, pendingRows);
    if (!line.isEmpty())
        detail::endText(s, line, false);
    return s;
}

// A composed receipt's lines as they come out on paper unwrapped: CR prints nothing, LF ends
// a line.
inline QStringList PaperLines(QString receiptText)
{
    receiptText.remove(u'\r');
    QStringList lines = receiptText.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace EscPosStream
