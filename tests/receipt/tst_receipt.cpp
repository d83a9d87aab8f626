/*
 * Checks the text of a sales receipt, from single goods lines to the whole slip. The tests of a
 * composed receipt start from CoffeeReceipt(), may change a few boxes, and often cut the text into
 * elements with ElementsOf so that one line can be judged by its place; goodsOf narrows that to
 * the goods grid. Spacing is counted in bytes of the code page, where a Chinese character takes
 * two. The default locale is shared state that the composer reads for dates and numbers, so init
 * and cleanup set and reset it around each test.
 */
#include "common/ReceiptElements.h"
#include "common/SampleReceipt.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "receipt/Receipt.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Neither constant carries the left margin: tests put it in front, and goodsOf matches by the end
// of the line so that the margin's width does not matter.
const QString Rule = QString(42, u'*');
const QString Heading = u"品名                   单价   数量   金额"_s;

// Elements between the column heading and the rule line after the goods.
QStringList goodsOf(const QStringList &elements)
{
    // The first rule line after the heading ends the goods, not the one before it. Without a
    // heading both indexes run past the end and the list comes back empty; without a closing rule
    // everything after the heading is returned.
    qsizetype heading = 0;
    while (heading < elements.size() && !elements[heading].endsWith(Heading))
        ++heading;
    qsizetype rule = heading + 1;
    while (rule < elements.size() && !elements[rule].endsWith(Rule))
        ++rule;
    return elements.mid(heading + 1, rule - heading - 1);
}

// A caption centred across `width` bytes.
QString caption(const QString &text, int width)
{
    // The width is counted in bytes: 扫码付款 is 8, so 18 spaces on 44 columns and 12 on 32. An odd
    // space to spare falls on the right.
    return QString((width - int(CodePage::AnsiLength(text))) / 2, u' ') + text;
}

} // namespace

// Makes a whole ReceiptInput usable as a test column. The macro specialises a template, so it has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ReceiptInput)

class TestReceipt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each row of its data, so totals are read with a
    // decimal point and dates written with a slash unless a test sets another locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    // Runs after a failed test too, so the German locale of dateLineUsesCurrentLocale cannot leak
    // into a later one.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void wholeReceipt()
    {
        // The goods grid has five rows, so one filled row is followed by four blank units. The
        // unit at the start and the two at the end come from the margin boxes.
        const QString blank = u" \r\n\n"_s;
        const QString expected = blank
                                 + u"星光咖啡馆\n"_s
                                   u" \n"_s
                                   u"  开票日期:2013/07/24  开票员:张三\n"_s
                                   u" \n"_s
                                   u"  ******************************************\n"_s
                                   u"  品名                   单价   数量   金额\n"_s
                                   u"  咖啡                  12.00   2.00  24.00\n"_s
                                 + blank + blank + blank + blank
                                 + u"  ******************************************\n"_s
                                   u"  合计小写:24.00\n"_s
                                   u"  合计大写:贰拾肆元整\n"_s
                                   u"  ******************************************\n"_s
                                   u" \n"_s
                                   u"  地点:人民路1号\n"_s
                                   u"  电话:0871-1234567\n"_s
                                   u"  谢谢惠顾，欢迎再来！\n"_s
                                   u" \n"_s
                                   u"  本小票由墨梭软件工作室设计\n"_s
                                   u"  "_s
                                 + WebsiteAddress.toString() + u"\n"_s + blank + blank;
        QCOMPARE(ComposeReceipt(CoffeeReceipt()), expected);
    }

    // What a receipt carries besides the boxes goes where a shop expects it: the logo above
    // the merchant's name, the number under the date line, the code and its caption after the
    // closing words; the rest of the receipt is untouched.
    void carriedContent_data()
    {
        QTest::addColumn<ReceiptInput>("input");
        QTest::addColumn<int>("columns");        // 0: the drawn page
        QTest::addColumn<QStringList>("added");  // the lines added, in order
        QTest::addColumn<QStringList>("before"); // the line each added one follows
        const PictureRef logo{PictureRole::Logo, QString(64, u'a')};
        const PictureRef code{PictureRole::Code, QString(64, u'b')};
        const QString logoLine = PictureLine(logo).chopped(1);
        const QString codeLine = PictureLine(code).chopped(1);

        ReceiptInput everything = CoffeeReceipt();
        everything.logo = logo;
        everything.code = code;
        everything.codeCaption = u"扫码付款"_s;
        everything.number = 123;
        const QStringList lines{logoLine, u"  小票号:000123"_s, codeLine,
                                caption(u"扫码付款"_s, 44)};
        // The logo follows the blank unit at the top, whose closing empty line is the empty string
        // here. The caption follows the code's line, itself an added one.
        const QStringList after{QString(), u"  开票日期:2013/07/24  开票员:张三"_s,
                                u"  谢谢惠顾，欢迎再来！"_s, codeLine};
        QTest::addRow("page") << everything << 0 << lines << after;
        QStringList narrow = lines;
        // Only the caption depends on the paper's width; the other three lines are the same on
        // page and roll.
        narrow[3] = caption(u"扫码付款"_s, 32);
        QTest::addRow("58 mm roll") << everything << 32 << narrow << after;

        ReceiptInput numberOnly = CoffeeReceipt();
        // Numbers are padded to six digits, as 000123 above; a seventh digit is kept, not cut.
        numberOnly.number = 1234567;
        QTest::addRow("a number of seven digits")
            << numberOnly << 0 << QStringList{u"  小票号:1234567"_s}
            << QStringList{u"  开票日期:2013/07/24  开票员:张三"_s};
        ReceiptInput codeOnly = CoffeeReceipt();
        codeOnly.code = code;
        QTest::addRow("a code without caption")
            << codeOnly << 48 << QStringList{codeLine} << QStringList{u"  谢谢惠顾，欢迎再来！"_s};
    }
    void carriedContent()
    {
        QFETCH(ReceiptInput, input);
        QFETCH(int, columns);
        QFETCH(QStringList, added);
        QFETCH(QStringList, before);
        const QString text
            = columns > 0 ? ComposeRollReceipt(input, columns) : ComposeReceipt(input);
        QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < added.size(); ++i) {
            const qsizetype at = lines.indexOf(added[i]);
            QVERIFY2(at > 0, qPrintable(added[i]));
            QCOMPARE(lines[at - 1].section(u"\r"_s, -1), before[i]);
        }
        // Only one copy of each is removed, so a line printed twice would remain and break the
        // comparison with the plain receipt.
        for (const QString &line : added)
            lines.removeOne(line);
        // Without them, the receipt of the boxes alone.
        const QString plain = columns > 0 ? ComposeRollReceipt(CoffeeReceipt(), columns)
                                          : ComposeReceipt(CoffeeReceipt());
        QCOMPARE(lines.join(u'\n'), plain);
    }

    void prefix_data()
    {
        QTest::addColumn<QString>("leadingSpaces");
        QTest::addColumn<int>("spaces");
        QTest::addRow("2") << u"2"_s << 2;
        QTest::addRow("0") << u"0"_s << 0;
        QTest::addRow("-3") << u"-3"_s << 0;
        QTest::addRow("41") << u"41"_s << 41;
        QTest::addRow("60 is capped at 41") << u"60"_s << 41;
        // $ marks a hexadecimal number, so $A is read as 10 and not refused.
        QTest::addRow("hexadecimal") << u"$A"_s << 10;
    }
    void prefix()
    {
        QFETCH(QString, leadingSpaces);
        QFETCH(int, spaces);
        ReceiptInput in = CoffeeReceipt();
        in.margins.leadingSpaces = leadingSpaces;
        in.margins.blankBefore = u"0"_s;
        in.margins.blankAfter = u"0"_s;
        in.merchantName = u"  星光"_s; // taken as it is, leading spaces included
        const QString p(spaces, u' ');
        // The margin goes before every line with text except the merchant's name; the single-space
        // lines and the blank units stay as they are.
        const QStringList expected = {
            u"  星光"_s,
            u" "_s,
            p + u"开票日期:2013/07/24  开票员:张三"_s,
            u" "_s,
            p + Rule,
            p + Heading,
            p + u"咖啡                  12.00   2.00  24.00"_s,
            BlankElement,
            BlankElement,
            BlankElement,
            BlankElement,
            p + Rule,
            p + u"合计小写:24.00"_s,
            p + u"合计大写:贰拾肆元整"_s,
            p + Rule,
            u" "_s,
            p + u"地点:人民路1号"_s,
            p + u"电话:0871-1234567"_s,
            p + u"谢谢惠顾，欢迎再来！"_s,
            u" "_s,
            p + u"本小票由墨梭软件工作室设计"_s,
            p + WebsiteAddress.toString(),
        };
        QCOMPARE(ElementsOf(ComposeReceipt(in)), expected);
    }

    void blankUnits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("unitsBefore");
        QTest::addColumn<int>("unitsAfter");
        QTest::addRow("none") << u"0"_s << u"0"_s << 0 << 0;
        QTest::addRow("2 before") << u"2"_s << u"0"_s << 2 << 0;
        QTest::addRow("3 after") << u"0"_s << u"3"_s << 0 << 3;
        QTest::addRow("negative is none") << u"-2"_s << u"-1"_s << 0 << 0;
        QTest::addRow("both") << u"1"_s << u"5"_s << 1 << 5;
        // 2000000000 still fits a 32-bit int, so it is the cap that applies here and not a
        // conversion error.
        QTest::addRow("above 1000 is capped at 1000")
            << u"2000000000"_s << u"1001"_s << 1000 << 1000;
    }
    void blankUnits()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, unitsBefore);
        QFETCH(int, unitsAfter);
        ReceiptInput in = CoffeeReceipt();
        in.margins.blankBefore = before;
        in.margins.blankAfter = after;
        const QString receipt = ComposeReceipt(in);
        const QString unit = u" \r\n\n"_s;
        // The name must come straight after the units, so one unit too many fails as surely as one
        // too few.
        QVERIFY(receipt.startsWith(unit.repeated(unitsBefore) + u"星光咖啡馆\n"_s));
        QVERIFY(receipt.endsWith(WebsiteAddress.toString() + u"\n"_s + unit.repeated(unitsAfter)));
        const QStringList elements = ElementsOf(receipt);
        // The 4 are the empty rows of the goods grid, which count as blank elements too.
        QCOMPARE(elements.count(BlankElement), unitsBefore + 4 + unitsAfter);
    }

    void goodsLine_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("line");
        // A line is a name filled up to 20 bytes and three figures set right in 7 bytes each: 4 +
        // 16 + 3 * 7 = 41.
        QTest::addRow("4-byte name, 16 spaces")
            << QStringList{u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s}
            << u"咖啡                  12.00   2.00  24.00"_s;
        QTest::addRow("20-byte name, no fill")
            << QStringList{u"一二三四五六七八九十"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s}
            << u"一二三四五六七八九十   1.00   1.00   1.00"_s;
        QTest::addRow("24-byte name whole, columns move right")
            << QStringList{u"一二三四五六七八九十一二"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s}
            << u"一二三四五六七八九十一二   1.00   1.00   1.00"_s;
        QTest::addRow("mixed name") << QStringList{u"Cola可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s}
                                    << u"Cola可乐               3.00   1.00   3.00"_s;
        QTest::addRow("price 2.50, three spaces")
            << QStringList{u"a"_s, u"2.50"_s, u"10.00"_s, u"25.00"_s}
            << u"a                      2.50  10.00  25.00"_s;
        // A figure that fills or overflows its column gets a space before it, so that it never
        // runs into the figure before it.
        QTest::addRow("10-byte figures whole, a space before each")
            << QStringList{u"a"_s, u"1234567.00"_s, u"1.00"_s, u"1234567.00"_s}
            << u"a                    1234567.00   1.00 1234567.00"_s;
        // 1003.00 takes all 7 bytes, so a space is put before it and the column becomes 8 wide: 20
        // + 8 + 7 + 8 = 43 bytes in place of 41.
        QTest::addRow("7-byte amount after the quantity")
            << QStringList{u"纸巾"_s, u"1003.00"_s, u"1.00"_s, u"1003.00"_s}
            << u"纸巾                 1003.00   1.00 1003.00"_s;
        QTest::addRow("20-byte name then a 7-byte price")
            << QStringList{u"一二三四五六七八九十"_s, u"1003.00"_s, u"1.00"_s, u"1003.00"_s}
            << u"一二三四五六七八九十 1003.00   1.00 1003.00"_s;
        // 6 bytes leave one space inside the column, so nothing is added and the line stays at 41.
        QTest::addRow("6-byte figures keep their place")
            << QStringList{u"a"_s, u"999.00"_s, u"99.00"_s, u"999.00"_s}
            << u"a                    999.00  99.00 999.00"_s;
        // Cells are text and are not reformatted: 2.5 gets 4 spaces, x gets 6, and the empty
        // amount leaves 7.
        QTest::addRow("cells as they are") << QStringList{u"a"_s, u"2.5"_s, u"x"_s, QString()}
                                           << u"a                       2.5      x       "_s;
        // Kept, so that a printer draws it, and counted as wide as it is drawn.
        QTest::addRow("character GBK lacks, two columns")
            << QStringList{u"한국"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s}
            << u"한국"_s + QString(19, u' ') + u"1.00   1.00   1.00"_s;
        // The emoji is two UTF-16 units but one character two columns wide. With the 2 bytes of 茶
        // that makes 4, so 16 spaces of fill and 3 before the price, 19.
        QTest::addRow("emoji, two columns")
            << QStringList{u"茶😀"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s}
            << u"茶😀"_s + QString(19, u' ') + u"1.00   1.00   1.00"_s;
    }
    void goodsLine()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, line);
        ReceiptInput in = CoffeeReceipt();
        in.margins.leadingSpaces = u"3"_s;
        in.lines[0] = {cells[0], cells[1], cells[2], cells[3]};
        const QStringList goods = goodsOf(ElementsOf(ComposeReceipt(in)));
        // value(0) gives an empty string if no goods line was found, so the test fails without
        // reading past the list.
        QCOMPARE(goods.value(0), u"   "_s + line);
    }

    void goodsLineBytes()
    {
        // Byte columns: without excess a goods line is 41 bytes; a 24-byte name pushes the
        // price 4 bytes further right.
        ReceiptInput in = CoffeeReceipt();
        in.margins.leadingSpaces = u"0"_s;
        in.lines[0] = {u"咖啡"_s, u"2.50"_s, u"1.00"_s, u"2.50"_s};
        in.lines[1] = {u"一二三四五六七八九十一二"_s, u"2.50"_s, u"1.00"_s, u"2.50"_s};
        const QStringList goods = goodsOf(ElementsOf(ComposeReceipt(in)));
        const QByteArray normal = CodePage::ToAnsi(goods[0]);
        const QByteArray wide = CodePage::ToAnsi(goods[1]);
        QCOMPARE(normal.size(), 41);
        QCOMPARE(CodePage::AnsiLength(Heading), 41);
        // The price column is bytes 20 to 26, so a 4-byte figure set right starts at 23; after the
        // 24-byte name it starts at 24 + 3 = 27.
        QCOMPARE(normal.indexOf("2.50"), 23);
        QCOMPARE(wide.indexOf("2.50"), 27);
        QCOMPARE(wide.size(), 45);
    }

    void rows_data()
    {
        QTest::addColumn<QList<int>>("filled"); // goods grid rows 1-5 holding a name
        QTest::addColumn<QStringList>("goods");
        const QString line = u"品                     1.00   1.00   1.00"_s;
        QTest::addRow("all empty") << QList<int>{} << QStringList(5, BlankElement);
        QTest::addRow("rows 1 and 2")
            << QList<int>{1, 2}
            << QStringList{line, line, BlankElement, BlankElement, BlankElement};
        // Empty rows are not closed up: each of the five prints either its goods or one blank
        // unit, so the grid's height is fixed.
        QTest::addRow("row 3 only, places kept")
            << QList<int>{3}
            << QStringList{BlankElement, BlankElement, line, BlankElement, BlankElement};
        QTest::addRow("all five") << QList<int>{1, 2, 3, 4, 5} << QStringList(5, line);
    }
    void rows()
    {
        QFETCH(QList<int>, filled);
        QFETCH(QStringList, goods);
        ReceiptInput in = CoffeeReceipt();
        in.margins.leadingSpaces = u"0"_s;
        for (auto &row : in.lines) // a row without a name is blank whatever else it holds
            row = {QString(), u"9.00"_s, u"9.00"_s, u"9.00"_s};
        for (int r : filled)
            in.lines[r - 1] = {u"品"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s};
        QCOMPARE(goodsOf(ElementsOf(ComposeReceipt(in))), goods);
    }

    void totalLines_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("capitals");
        QTest::addRow("1234.50") << u"1234.50"_s << u"壹仟贰佰叁拾肆元伍角整"_s;
        // The empty 角 place is passed over without a 零 between 元 and 柒分.
        QTest::addRow("ends in 分") << u"20.07"_s << u"贰拾元柒分整"_s;
        QTest::addRow("below one yuan") << u"0.50"_s << u"伍角整"_s;
        // The figures line repeats the box, 24 without decimals, while the capitals come from its
        // value.
        QTest::addRow("text kept as typed") << u"24"_s << u"贰拾肆元整"_s;
        // Rounding touches the capitals only: 1.999 becomes 2.00 and so 贰元整, and the figures line
        // still shows 1.999.
        QTest::addRow("rounded to cents") << u"1.999"_s << u"贰元整"_s;
    }
    void totalLines()
    {
        QFETCH(QString, total);
        QFETCH(QString, capitals);
        ReceiptInput in = CoffeeReceipt();
        in.total = total;
        const QStringList elements = ElementsOf(ComposeReceipt(in));
        const qsizetype at = elements.indexOf(u"  合计小写:"_s + total);
        QVERIFY(at > 0);
        QCOMPARE(elements.value(at - 1), u"  "_s + Rule);
        QCOMPARE(elements.value(at + 1), u"  合计大写:"_s + capitals);
        QCOMPARE(elements.value(at + 2), u"  "_s + Rule);
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("leadingSpaces");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        // Whole-number boxes are quoted with doubled marks in the message and the total with
        // single ones; both texts are compared exactly.
        QTest::addRow("leading spaces")
            << u"2a"_s << u"0"_s << u"1.00"_s << u"0"_s << u"''2a'' is not a valid integer value"_s;
        QTest::addRow("blank before")
            << u"2"_s << u"x"_s << u"1.00"_s << u"0"_s << u"''x'' is not a valid integer value"_s;
        // An empty box is an error and does not count as zero.
        QTest::addRow("blank before empty")
            << u"2"_s << QString() << u"1.00"_s << u"0"_s << u"'''' is not a valid integer value"_s;
        QTest::addRow("empty total") << u"2"_s << u"0"_s << QString() << u"0"_s
                                     << u"'' is not a valid floating point value"_s;
        // init sets a locale whose decimal sign is a point, so the comma is refused; under the
        // German locale dateLineUsesCurrentLocale passes 24,00.
        QTest::addRow("total not a number") << u"2"_s << u"0"_s << u"12,50"_s << u"0"_s
                                            << u"'12,50' is not a valid floating point value"_s;
        QTest::addRow("blank after") << u"2"_s << u"0"_s << u"1.00"_s << u"1.5"_s
                                     << u"''1.5'' is not a valid integer value"_s;
        // With several bad boxes the first one in reading order is reported.
        QTest::addRow("leading spaces before total")
            << u"z"_s << u"0"_s << QString() << u"0"_s << u"''z'' is not a valid integer value"_s;
        // Three boxes are bad here: y, the empty total and w. The first in the order leading
        // spaces, blank before, total, blank after is named.
        QTest::addRow("blank before before total")
            << u"2"_s << u"y"_s << QString() << u"w"_s << u"''y'' is not a valid integer value"_s;
        QTest::addRow("total before blank after")
            << u"2"_s << u"0"_s << u"-"_s << u"w"_s << u"'-' is not a valid floating point value"_s;
    }
    void badInput()
    {
        QFETCH(QString, leadingSpaces);
        QFETCH(QString, before);
        QFETCH(QString, total);
        QFETCH(QString, after);
        QFETCH(QString, message);
        ReceiptInput in = CoffeeReceipt();
        in.margins.leadingSpaces = leadingSpaces;
        in.margins.blankBefore = before;
        in.total = total;
        in.margins.blankAfter = after;
        try {
            ComposeReceipt(in);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), message);
        }
        // A print checks the boxes before anything else, with the same words.
        try {
            CheckReceiptBoxes(in);
            QFAIL("the check found no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void totalBeyondCapitals()
    {
        ReceiptInput in = CoffeeReceipt();
        // 1e17 is well-formed, unlike the totals in badInput, so it is the size that has to raise
        // the error. Only the type is checked, not the words.
        in.total = u"1e17"_s;
        QVERIFY_THROWS_EXCEPTION(XpError, ComposeReceipt(in));
    }

    void invoiceDate_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        const QDate day(2013, 7, 24);
        // Only the separator follows the locale, with a dash turned into a slash. Order and widths
        // are fixed: four digits of year, two of month, two of day.
        QTest::addRow("separator /")
            << QLocale(QLocale::Chinese, QLocale::China) << day << u"2013/07/24"_s;
        QTest::addRow("separator - becomes /")
            << QLocale(QLocale::Swedish, QLocale::Sweden) << day << u"2013/07/24"_s;
        QTest::addRow("separator - in a day-first locale")
            << QLocale(QLocale::Dutch, QLocale::Netherlands) << day << u"2013/07/24"_s;
        QTest::addRow("separator .")
            << QLocale(QLocale::German, QLocale::Germany) << day << u"2013.07.24"_s;
        QTest::addRow("separator . after blanks")
            << QLocale(QLocale::Korean, QLocale::SouthKorea) << day << u"2013.07.24"_s;
        QTest::addRow("leading zeros")
            << QLocale(QLocale::German, QLocale::Germany) << QDate(2024, 1, 5) << u"2024.01.05"_s;
        QTest::addRow("four-digit year")
            << QLocale(QLocale::Chinese, QLocale::China) << QDate(999, 12, 31) << u"0999/12/31"_s;
    }
    void invoiceDate()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(FormatInvoiceDate(date, locale), text);
    }

    void dateLineUsesCurrentLocale()
    {
        // This replaces what init set. ComposeReceipt takes no locale, so the default is its only
        // source, for the date's points and for reading the total alike.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ReceiptInput in = CoffeeReceipt();
        in.total = u"24,00"_s; // read under the same locale
        const QStringList elements = ElementsOf(ComposeReceipt(in));
        QVERIFY(elements.contains(u"  开票日期:2013.07.24  开票员:张三"_s));
    }
};

QTEST_GUILESS_MAIN(TestReceipt)
#include "tst_receipt.moc"
