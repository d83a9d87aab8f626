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
        const QStringList common
            = {u"ESC @"_s,  u"FS &"_s,    u"ESC E 1"_s, u"ESC E 0"_s,  u"ESC - 1"_s,
               u"FS - 1"_s, u"ESC - 0"_s, u"FS - 0"_s,  u"GS V 66 0"_s};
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

QTEST_GUILESS_MAIN(TestTestSlip)
#include "tst_testslip.moc"
