#include "TestSlip.h"

#include "EscPos.h"

#include "base/CodePage.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The slip's words, translated in the context "TestSlip". The Chinese samples are test
// patterns, the same in every language: they show whether double-byte text prints.
constexpr const char *Heading = QT_TRANSLATE_NOOP("TestSlip", "Receipt printer test page");
constexpr const char *BoldLine = QT_TRANSLATE_NOOP("TestSlip", "Bold text");
// The English texts fit on 58 mm paper (32 columns).
constexpr const char *WidthLine = QT_TRANSLATE_NOOP("TestSlip", "Paper: %1 columns per line");
constexpr const char *RulerNote = QT_TRANSLATE_NOOP("TestSlip", "This ruler must fit one line:");
constexpr const char *DrawerLine = QT_TRANSLATE_NOOP("TestSlip", "Drawer opens after the cut.");
constexpr const char *EncodingLine = QT_TRANSLATE_NOOP("TestSlip", "Code page: %1");
constexpr const char *EncodingNote
    = QT_TRANSLATE_NOOP("TestSlip", "Each sample must print as shown:");
// A character of each kind: simplified Chinese (GBK), a four-byte GB18030 one (CJK Extension
// A), a traditional one. A line the code page lacks prints as a picture, as on a receipt.
constexpr QStringView EncodingSamples[] = {u"GBK 汉字", u"GB18030 㐀", u"BIG5 臺灣"};
// The code pages' names as the slip prints them, in the order of CodePage::Encoding.
constexpr QStringView EncodingNames[] = {u"GBK", u"GB18030", u"BIG5"};
constexpr QStringView UnderlineSample = u"汉字下划线 ABC 123";
constexpr QStringView ChineseSample = u"合计：￥24.00 贰拾肆元整";

constexpr QByteArrayView Initialize("\x1b\x40", 2);  // ESC @
constexpr QByteArrayView ChineseMode("\x1c\x26", 2); // FS &
constexpr QByteArrayView BoldOn("\x1b\x45\x01", 3);  // ESC E 1
constexpr QByteArrayView BoldOff("\x1b\x45\x00", 3); // ESC E 0
// ESC - n underlines single-byte characters, FS - n double-byte ones.
constexpr QByteArrayView UnderlineOn("\x1b\x2d\x01\x1c\x2d\x01", 6);
constexpr QByteArrayView UnderlineOff("\x1b\x2d\x00\x1c\x2d\x00", 6);
constexpr QByteArrayView FeedAndPartialCut("\x1d\x56\x42\x00", 4); // GS V 66 0
constexpr QByteArrayView DrawerPulse("\x1b\x70\x00\x19\xfa", 5);   // ESC p 0 25 250

QString translated(const char *source)
{
    return QCoreApplication::translate("TestSlip", source);
}

// The text as the printer gets it: in its code page, wrapped at its columns as a receipt is,
// a line the code page lacks drawn.
void appendText(QByteArray &out, const QString &text, const EscPosOptions &paper)
{
    out += EscPosTextLines(text, paper);
}

} // namespace

QByteArray TestSlipRuler(int columns)
{
    QByteArray ruler;
    for (int place = 1; place <= columns; ++place) {
        if (place % 10 == 0)
            ruler += char('0' + place / 10 % 10);
        else
            ruler += place % 5 == 0 ? '+' : '-';
    }
    return ruler;
}

QByteArray EncodeTestSlip(int columns, bool drawer, CodePage::Encoding encoding)
{
    columns = std::max(columns, 1);
    EscPosOptions paper;
    paper.columns = columns;
    paper.encoding = encoding;
    QByteArray out;
    out += Initialize;
    out += ChineseMode;
    appendText(out, translated(Heading), paper);
    out += '\n';
    out += BoldOn;
    appendText(out, translated(BoldLine) + u" ABC 123"_s, paper);
    out += BoldOff;
    out += UnderlineOn;
    appendText(out, UnderlineSample.toString(), paper);
    out += UnderlineOff;
    appendText(out, ChineseSample.toString(), paper);
    out += '\n';
    appendText(out, translated(EncodingLine).arg(EncodingNames[int(encoding)]), paper);
    appendText(out, translated(EncodingNote), paper);
    for (QStringView sample : EncodingSamples)
        appendText(out, sample.toString(), paper);
    out += '\n';
    appendText(out, translated(WidthLine).arg(columns), paper);
    appendText(out, translated(RulerNote), paper);
    out += TestSlipRuler(columns);
    out += '\n';
    if (drawer)
        appendText(out, translated(DrawerLine), paper);
    out += FeedAndPartialCut;
    if (drawer)
        out += DrawerPulse;
    return out;
}
