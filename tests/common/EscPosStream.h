#pragma once

// Reading back what a receipt printer that speaks ESC/POS would get: the commands the program
// sends (ESC @, FS &, ESC E 1, ESC - 1, FS - 1, GS V 66 n, ESC p 0 25 250, GS v 0 with its
// raster bands) are recognised, LF ends a line, and every other byte is text, to be decoded
// from the printer's code page (GBK unless told).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace EscPosStream {

struct Stream
{
    // The commands in order, with "<text>" for each stretch of text and line feeds.
    QStringList shape;
    // Every line ended by LF, decoded from the code page; text after the last LF is
    // `unterminated`.
    QStringList lines;
    QByteArray unterminated;
    // ESC, FS or GS bytes that start none of the known commands (they are kept as text).
    int strayCommandBytes = 0;
    // Bytes of text that are control characters (other than LF) or not valid in the code page
    // (a character cut short at a line's end included).
    QStringList badText;
    // The raster pictures as printed (Format_Mono, index 1 black, as wide as their rows' bytes
    // hold), bands that follow each other joined into one; "GS v 0" in the shape for each band.
    QList<QImage> pictures;
    // GS v 0 commands cut short or with another mode or width than the band before.
    int badRaster = 0;
    // For each GS v 0 band, how many lines came before it: where the pictures sit among the
    // lines.
    QList<qsizetype> linesBeforeBand;

    // The same, made without a string per line or an image per picture (a fuzz target reads
    // thousands of streams a second): the lines one after the other and where each ends, each
    // picture's size, and how many bytes of the pictures' rows have a dot inked.
    QString text;
    QList<qsizetype> lineEnds;
    QList<QSize> pictureSizes;
    qsizetype inkedBytes = 0;
};

// Whether Parse makes `lines` and `pictures` too, or only the lean fields.
enum class Detail { Full, Lean };

namespace detail {

struct Command
{
    const char *name;
    QByteArray bytes;                          // the n of GS V 66 n is read separately
    QString label = QString::fromLatin1(name); // for the shape, made once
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

// Decodes the lines of one stream: made once, at the first line that is not ASCII, as each
// look-up of a code page by name is slow. Stateless, so that a line is decoded alone and a
// character cut short at its end is an error; made again after an error, whose flag stays.
struct LineDecoder
{
    const char *codec;
    std::optional<QStringDecoder> decoder;

    // Appends the line decoded to `text`; false when it is not valid in the code page.
    bool decodeInto(QString &text, QByteArrayView line)
    {
        if (!decoder)
            decoder.emplace(codec, QStringConverter::Flag::Stateless);
        const qsizetype start = text.size();
        text.resize(start + decoder->requiredSpace(line.size()));
        const QChar *end = decoder->appendToBuffer(text.data() + start, line);
        text.resize(end - text.constData());
        const bool error = decoder->hasError();
        if (error)
            decoder.reset();
        return !error;
    }
};

struct Reader
{
    Stream &s;
    Detail level;
    LineDecoder decoder;
    QByteArray line; // the text of the line being read
    QByteArray rows; // the rows of the picture being read, when images are made
    int rowBytes = 0;
    int rowCount = 0;

    void endText(bool lineFeed)
    {
        if (!lineFeed) {
            s.unterminated = line;
            return;
        }
        bool ascii = true;
        for (char b : std::as_const(line)) {
            const auto u = static_cast<unsigned char>(b);
            ascii = ascii && u < 0x80;
            if (u < 0x20 || u == 0x7f)
                s.badText << QStringLiteral("control byte 0x%1 in line %2")
                                 .arg(u, 2, 16, QChar(u'0'))
                                 .arg(s.lineEnds.size() + 1);
        }
        // Plain ASCII needs no decoder, nor a look-up of one by name (one per line would be
        // most of a long stream's time).
        const qsizetype start = s.text.size();
        if (ascii) {
            s.text.append(QLatin1StringView(line));
        } else if (!decoder.decodeInto(s.text, line)) {
            s.badText << QStringLiteral("line %1 is not %2: %3")
                             .arg(s.lineEnds.size() + 1)
                             .arg(QLatin1StringView(decoder.codec))
                             .arg(QString::fromLatin1(line.toHex(' ')));
        }
        s.lineEnds << s.text.size();
        if (level == Detail::Full)
            s.lines << s.text.sliced(start);
        // Emptied but kept: the next line is read into the same buffer.
        line.resize(0);
    }

    // Text cut short by a command: a line of its own, reported.
    void endTextBefore(const QString &command)
    {
        s.badText << QStringLiteral("text not ended by LF before %1").arg(command);
        const qsizetype start = s.text.size();
        endText(true);
        s.text.insert(start, QStringLiteral("<no LF>"));
        s.lineEnds.last() = s.text.size();
        if (level == Detail::Full)
            s.lines.last().prepend(QStringLiteral("<no LF>"));
    }

    // The picture whose rows have been read, if any, appended to the stream's pictures.
    void endPicture()
    {
        if (rowCount == 0)
            return;
        s.pictureSizes << QSize(rowBytes * 8, rowCount);
        if (level == Detail::Full) {
            QImage picture(rowBytes * 8, rowCount, QImage::Format_Mono);
            picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            for (int y = 0; y < rowCount; ++y)
                memcpy(picture.scanLine(y), rows.constData() + qsizetype(y) * rowBytes, rowBytes);
            s.pictures << picture;
            rows.resize(0);
        }
        rowCount = 0;
    }

    // A band of `count` rows at `data`; bands that follow each other are one picture, made
    // once the run ends (joining image by image would copy it at every band).
    void band(const char *data, int bytesPerRow, int count, bool joined)
    {
        if (joined && rowBytes == bytesPerRow) {
            rowCount += count;
        } else {
            if (joined)
                ++s.badRaster;
            endPicture();
            rowBytes = bytesPerRow;
            rowCount = count;
        }
        const QByteArrayView dots(data, qsizetype(bytesPerRow) * count);
        s.inkedBytes += dots.size() - dots.count('\0');
        if (level == Detail::Full)
            rows.append(dots);
    }
};

} // namespace detail

// Whether a byte ends a stretch of plain text: LF, or the start of a command.
inline bool special(char b)
{
    return b == '\n' || b == '\x1b' || b == '\x1c' || b == '\x1d';
}

// `codec`: the code page the printer takes its text in, by the name QStringDecoder knows.
inline Stream Parse(const QByteArray &bytes, const char *codec = "GBK", Detail level = Detail::Full)
{
    Stream s;
    detail::Reader r{s, level, {codec, std::nullopt}, {}, {}, 0, 0};
    r.line.reserve(256);
    s.text.reserve(bytes.size());
    s.lineEnds.reserve(bytes.count('\n'));
    // Every band and every command but two starts with GS or ESC: room for them and the
    // stretches of text between them.
    const qsizetype commands = bytes.count('\x1d') + bytes.count('\x1b') + 2;
    s.shape.reserve(2 * commands + 1);
    s.linesBeforeBand.reserve(bytes.count('\x1d'));
    if (level == Detail::Full)
        s.lines.reserve(s.lineEnds.capacity());
    bool inText = false;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
        const detail::Command *found = nullptr;
        // Every command starts with ESC, FS or GS: a text byte is not compared with each.
        const bool commandByte = rest[0] == '\x1b' || rest[0] == '\x1c' || rest[0] == '\x1d';
        for (const detail::Command &c : detail::commands()) {
            if (!commandByte)
                break;
            // No command is the start of another: the first that matches is the one.
            if (c.bytes[0] == rest[0] && rest.startsWith(c.bytes)
                && (c.bytes[0] != '\x1d' || rest.size() > c.bytes.size())) {
                found = &c;
                break;
            }
        }
        if (found) {
            r.endPicture();
            if (!r.line.isEmpty())
                r.endTextBefore(found->label);
            QString name = found->label;
            i += found->bytes.size();
            if (name == u"GS V 66")
                name += u' ' + QString::number(static_cast<unsigned char>(bytes[i++]));
            s.shape << name;
            inText = false;
            continue;
        }
        if (commandByte && rest.startsWith(QByteArrayView("\x1d\x76\x30", 3))) {
            if (!r.line.isEmpty()) {
                s.badText << QStringLiteral("text not ended by LF before GS v 0");
                r.endText(true);
            }
            const bool joined = !s.shape.isEmpty() && s.shape.last() == u"GS v 0";
            s.shape << QStringLiteral("GS v 0");
            s.linesBeforeBand << s.lineEnds.size();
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
            r.band(rest.data() + 8, rowBytes, rows, joined);
            i += 8 + qsizetype(rowBytes) * rows;
            continue;
        }
        r.endPicture();
        if (!inText) {
            s.shape << QStringLiteral("<text>");
            inText = true;
        }
        if (rest[0] == '\n') {
            r.endText(true);
            ++i;
            continue;
        }
        // A command byte that starts no command is text (and counted); the plain bytes after
        // it up to the next LF or command byte are taken at once.
        if (commandByte)
            ++s.strayCommandBytes;
        qsizetype end = 1;
        while (end < rest.size() && !special(rest[end]))
            ++end;
        r.line.append(rest.first(end));
        i += end;
    }
    r.endPicture();
    if (!r.line.isEmpty())
        r.endText(false);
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
