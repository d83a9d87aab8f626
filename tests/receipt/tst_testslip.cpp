#include "base/CodePage.h"
#include "receipt/TestSlip.h"

#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

// The printer set-up's test slip, read back command by command: what it asks the printer to do
// and the text it prints, in GBK.

namespace {

struct Slip
{
    QStringList commands; // in order, "<line>" for each line of text
    QStringList lines;    // every text line, decoded from GBK
    QList<QByteArray> rawLines;
    QStringList faults; // bytes the reader could not place
};

// The commands the slip may send.
const QList<std::pair<QString, QByteArray>> Commands = {
    {u"ESC @"_s, "\x1b\x40"_ba},
    {u"FS &"_s, "\x1c\x26"_ba},
    {u"ESC E 1"_s, "\x1b\x45\x01"_ba},
    {u"ESC E 0"_s, QByteArray("\x1b\x45\x00", 3)},
    {u"ESC - 1"_s, "\x1b\x2d\x01"_ba},
    {u"ESC - 0"_s, QByteArray("\x1b\x2d\x00", 3)},
    {u"FS - 1"_s, "\x1c\x2d\x01"_ba},
    {u"FS - 0"_s, QByteArray("\x1c\x2d\x00", 3)},
    {u"GS V 66 0"_s, QByteArray("\x1d\x56\x42\x00", 4)},
    {u"ESC p 0 25 250"_s, QByteArray("\x1b\x70\x00\x19\xfa", 5)},
};

Slip read(const QByteArray &bytes)
{
    Slip slip;
    QByteArray line;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(i);
        bool command = false;
        for (const auto &[name, code] : Commands) {
            if (rest.startsWith(code)) {
                if (!line.isEmpty())
                    slip.faults << u"text without LF before "_s + name;
                slip.commands << name;
                i += code.size();
                command = true;
                break;
            }
        }
        if (command)
            continue;
        // A line the code page lacks, drawn: GS v 0 0 xL xH yL yH and its rows.
        if (rest.startsWith(QByteArrayView("\x1d\x76\x30\x00", 4)) && rest.size() >= 8) {
            if (!line.isEmpty())
                slip.faults << u"text without LF before GS v 0"_s;
            const qsizetype size = qsizetype(quint8(rest[4]) | quint8(rest[5]) << 8)
                                   * (quint8(rest[6]) | quint8(rest[7]) << 8);
            if (rest.size() < 8 + size)
                slip.faults << u"a raster band cut short"_s;
            slip.commands << u"GS v 0"_s;
            i += 8 + size;
            continue;
        }
        const char b = bytes[i++];
        if (b != '\n') {
            if (quint8(b) < 0x20 || b == 0x7f)
                slip.faults << u"control byte %1"_s.arg(int(quint8(b)), 2, 16, QChar(u'0'));
            line += b;
            continue;
        }
        QStringDecoder gbk("GBK");
        slip.lines << gbk.decode(line);
        if (gbk.hasError())
            slip.faults << u"not GBK: "_s + QString::fromLatin1(line.toHex(' '));
        slip.rawLines << line;
        slip.commands << u"<line>"_s;
        line.clear();
    }
    if (!line.isEmpty())
        slip.faults << u"text without LF at the end"_s;
    return slip;
}

// The commands without the lines between them.
QStringList commandsOnly(const Slip &slip)
{
    QStringList commands = slip.commands;
    commands.removeAll(u"<line>"_s);
    return commands;
}

} // namespace

class TestTestSlip : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<QStringList>("commands");
        // GS v 0: the GB18030 sample, which GBK lacks, drawn.
        const QStringList common
            = {u"ESC @"_s,  u"FS &"_s,    u"ESC E 1"_s, u"ESC E 0"_s, u"ESC - 1"_s,
               u"FS - 1"_s, u"ESC - 0"_s, u"FS - 0"_s,  u"GS v 0"_s,  u"GS V 66 0"_s};
        QTest::addRow("58 mm") << 32 << false << common;
        QTest::addRow("80 mm") << 48 << false << common;
        QTest::addRow("58 mm, drawer") << 32 << true << common + QStringList{u"ESC p 0 25 250"_s};
        QTest::addRow("80 mm, drawer") << 48 << true << common + QStringList{u"ESC p 0 25 250"_s};
    }
    // Set-up, bold, both underlines around the Chinese line, the cut, and the drawer after
    // the cut only when asked; every text line in GBK and ended.
    void commands()
    {
        QFETCH(int, columns);
        QFETCH(bool, drawer);
        QFETCH(QStringList, commands);
        const Slip slip = read(EncodeTestSlip(columns, drawer));
        QVERIFY2(slip.faults.isEmpty(), qPrintable(slip.faults.join(u"; "_s)));
        QCOMPARE(commandsOnly(slip), commands);
    }

    // The underline covers the Chinese line, and only it.
    void underlinedChineseLine()
    {
        const Slip slip = read(EncodeTestSlip(32, false));
        const qsizetype on = slip.commands.indexOf(u"FS - 1"_s);
        const qsizetype off = slip.commands.indexOf(u"FS - 0"_s);
        QVERIFY(on >= 0 && off > on);
        QCOMPARE(slip.commands.mid(on + 1, off - on - 1), (QStringList{u"<line>"_s, u"ESC - 0"_s}));
        const QString underlined = slip.lines.at(slip.commands.mid(0, on).count(u"<line>"_s));
        QVERIFY2(underlined.contains(u"汉字"_s), qPrintable(underlined));
    }

    void ruler_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QByteArray>("ruler");
        QTest::addRow("32") << 32 << "----+----1----+----2----+----3--"_ba;
        QTest::addRow("48") << 48 << "----+----1----+----2----+----3----+----4----+---"_ba;
        QTest::addRow("42") << 42 << "----+----1----+----2----+----3----+----4--"_ba;
        QTest::addRow("110: the tens go on past 9")
            << 110
            << QByteArray("----+----1----+----2----+----3----+----4----+----5----+----6"
                          "----+----7----+----8----+----9----+----0----+----1");
    }
    // One line as long as the paper is wide: it wraps on a printer with narrower paper.
    void ruler()
    {
        QFETCH(int, columns);
        QFETCH(QByteArray, ruler);
        QCOMPARE(TestSlipRuler(columns), ruler);
        const Slip slip = read(EncodeTestSlip(columns, false));
        QVERIFY(slip.rawLines.contains(ruler));
    }

    // The code page's samples: each one the code page holds is sent as its text in that code
    // page, each one it lacks is drawn; the slip names the code page.
    void codePageSamples_data()
    {
        QTest::addColumn<CodePage::Encoding>("encoding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("asText");
        QTest::addColumn<QStringList>("drawn");
        using E = CodePage::Encoding;
        QTest::addRow("gbk") << E::Gbk << u"GBK"_s << QStringList{u"GBK 汉字"_s, u"BIG5 臺灣"_s}
                             << QStringList{u"GB18030 㐀"_s};
        QTest::addRow("gb18030") << E::Gb18030 << u"GB18030"_s
                                 << QStringList{u"GBK 汉字"_s, u"GB18030 㐀"_s, u"BIG5 臺灣"_s}
                                 << QStringList{};
        QTest::addRow("big5") << E::Big5 << u"BIG5"_s << QStringList{u"BIG5 臺灣"_s}
                              << QStringList{u"GBK 汉字"_s, u"GB18030 㐀"_s};
    }
    void codePageSamples()
    {
        QFETCH(CodePage::Encoding, encoding);
        QFETCH(QString, name);
        QFETCH(QStringList, asText);
        QFETCH(QStringList, drawn);
        const Slip slip = read(EncodeTestSlip(48, false, encoding));
        const auto bytesOf = [&](const QString &text) {
            QByteArray bytes;
            for (char32_t c : text.toUcs4())
                bytes += CodePage::PrinterBytes(c, encoding);
            return bytes;
        };
        QVERIFY(slip.rawLines.contains(u"Code page: %1"_s.arg(name).toLatin1()));
        for (const QString &sample : asText)
            QVERIFY2(slip.rawLines.contains(bytesOf(sample)), qPrintable(sample));
        for (const QString &sample : drawn) {
            for (const QByteArray &line : slip.rawLines)
                QVERIFY2(!line.startsWith(sample.section(u' ', 0, 0).toLatin1() + ' '),
                         qPrintable(sample));
        }
    }

    // No line is wider than the paper, the ruler included: nothing wraps on the right paper.
    void linesFitThePaper()
    {
        for (const int columns : {32, 48}) {
            const Slip slip = read(EncodeTestSlip(columns, true));
            for (const QByteArray &line : slip.rawLines)
                QVERIFY2(line.size() <= columns, line.constData());
        }
    }
};

QTEST_MAIN(TestTestSlip)
#include "tst_testslip.moc"
