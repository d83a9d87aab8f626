// The receipt laid out for a receipt printer's roll: where the composed receipt fits it is
// sent as it is; where a rule, the headings or a goods line would wrap, they are laid out
// again for the roll, so that the printer never cuts a figure in two.

#include "common/ReceiptElements.h"
#include "common/SampleReceipt.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ReceiptInput)

namespace {

// 39 bytes: the name that pushed 12.34 across the paper's edge on 80 mm paper.
const QString LongName = u"特别长的商品名称一二三四五六七八九十ABC"_s;
const QString Figures = u"  12.34   3.00  37.02"_s;
const QString FigureHeadings = u"   单价   数量   金额"_s;

QString spaces(int count)
{
    return QString(count, u' ');
}

QString stars(int count)
{
    return QString(count, u'*');
}

// The coffee receipt with its goods line replaced by `name` at 12.34 x 3.00.
ReceiptInput receiptWith(const QString &name, const QString &leadingSpaces = u"2"_s)
{
    ReceiptInput in = CoffeeReceipt(leadingSpaces);
    in.lines[0] = {name, u"12.34"_s, u"3.00"_s, u"37.02"_s};
    in.total = u"37.02"_s;
    return in;
}

// The elements from the rule above the headings to the rule under the goods, both included.
QStringList tableOf(const QString &receipt)
{
    const QStringList elements = ElementsOf(receipt);
    const auto isRule = [](const QString &element) { return element.trimmed().startsWith(u'*'); };
    const qsizetype first
        = std::find_if(elements.begin(), elements.end(), isRule) - elements.begin();
    qsizetype last = first + 1;
    while (last < elements.size() && !isRule(elements[last]))
        ++last;
    return elements.mid(first, last - first + 1);
}

// The paper line on which all three figures of the long-name goods line stand, or -1.
qsizetype figuresLine(const QStringList &paper)
{
    for (qsizetype i = 0; i < paper.size(); ++i) {
        if (paper[i].contains(u"12.34"_s) && paper[i].contains(u" 3.00"_s)
            && paper[i].contains(u"37.02"_s))
            return i;
    }
    return -1;
}

// The first line containing `text`, or -1.
qsizetype lineWith(const QStringList &lines, const QString &text)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text))
            return i;
    }
    return -1;
}

// The byte column where `word` ends in `line`, or -1.
qsizetype endColumn(const QString &line, const QString &word)
{
    const QByteArray bytes = CodePage::ToAnsi(line);
    const QByteArray wanted = CodePage::ToAnsi(word);
    const qsizetype at = bytes.indexOf(wanted);
    return at < 0 ? -1 : at + wanted.size();
}

QStringList paperLines(const QString &text, int columns)
{
    QStringList lines;
    for (const QByteArray &line : EscPosPaperLines(text, columns))
        lines.append(CodePage::FromAnsi(line));
    return lines;
}

} // namespace

class TestRollReceipt : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // A receipt whose every line fits the roll is sent as composed, byte for byte.
    void unchangedWhereEveryLineFits_data()
    {
        QTest::addColumn<ReceiptInput>("input");
        QTest::addColumn<int>("columns");
        QTest::addRow("sample receipt on 80 mm paper") << CoffeeReceipt() << 48;
        QTest::addRow("rules exactly as wide as the roll") << CoffeeReceipt(u"2"_s) << 44;
        QTest::addRow("no leading spaces, 42 columns") << CoffeeReceipt(u"0"_s) << 42;
        // The price moves 4 bytes right, and the line still fits.
        QTest::addRow("24-byte name within 48 columns")
            << receiptWith(u"一二三四五六七八九十一二"_s) << 48;
        ReceiptInput full = receiptWith(LongName, u"20"_s);
        for (GoodsLine &line : full.lines)
            line = full.lines[0];
        QTest::addRow("five long names on a wide roll") << full << 81;
    }
    void unchangedWhereEveryLineFits()
    {
        QFETCH(ReceiptInput, input);
        QFETCH(int, columns);
        const QString composed = ComposeReceipt(input);
        for (const QString &line : ElementsOf(composed))
            QVERIFY2(CodePage::AnsiLength(line) <= columns, qPrintable(line)); // the premise
        QCOMPARE(ComposeRollReceipt(input, columns), composed);
    }

    // The table from rule to rule: rules, headings and goods lines, laid out again only where
    // they would wrap.
    void table_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("leadingSpaces");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("table"); // without the four free lines and the last rule

        const QString heading48 = u"品名"_s + spaces(16) + FigureHeadings;
        QTest::addRow("long name continues under itself on 48 columns")
            << 48 << u"2"_s << LongName
            << QStringList{u"  "_s + stars(42), u"  "_s + heading48,
                           u"  特别长的商品名称一二"_s + Figures, u"  三四五六七八九十ABC"_s};
        // 8 spaces and 7 leave the table 41 bytes; the rule, which would be 50, ends at 48.
        QTest::addRow("name exactly filling its column, margin cut to the roll")
            << 48 << u"8"_s << u"一二三四五六七八九十"_s
            << QStringList{spaces(7) + stars(41), spaces(7) + heading48,
                           spaces(7) + u"一二三四五六七八九十"_s + Figures};
        // 九 ends at byte 19; 十 would end at 21, past the name's column, so it goes on whole.
        QTest::addRow("double-byte character across the name column's end")
            << 48 << u"7"_s << u"a一二三四五六七八九十"_s
            << QStringList{spaces(7) + stars(41), spaces(7) + heading48,
                           spaces(7) + u"a一二三四五六七八九 "_s + Figures, spaces(7) + u"十"_s};
        QTest::addRow("long name on 58 mm paper")
            << 32 << u"2"_s << LongName
            << QStringList{u"  "_s + stars(30), u"  品名"_s + spaces(5) + FigureHeadings,
                           u"  特别长的商品名称一二三四五六七"_s, u"  八九十ABC"_s,
                           spaces(11) + Figures};
        QTest::addRow("short name on 58 mm paper, no leading spaces")
            << 32 << u"0"_s << u"咖啡"_s
            << QStringList{stars(32), u"品名"_s + spaces(7) + FigureHeadings, u"咖啡"_s,
                           spaces(11) + Figures};
        QTest::addRow("name exactly filling 58 mm paper")
            << 32 << u"2"_s << u"一二三四五六七八九十一二三四五"_s
            << QStringList{u"  "_s + stars(30), u"  品名"_s + spaces(5) + FigureHeadings,
                           u"  一二三四五六七八九十一二三四五"_s, spaces(11) + Figures};
        QTest::addRow("double-byte character across the roll's edge")
            << 32 << u"2"_s << u"a一二三四五六七八九十一二三四五"_s
            << QStringList{u"  "_s + stars(30), u"  品名"_s + spaces(5) + FigureHeadings,
                           u"  a一二三四五六七八九十一二三四"_s, u"  五"_s, spaces(11) + Figures};
        // Eleven of them leave the figures their 21 bytes; 品名 has no room beside them.
        QTest::addRow("leading spaces wider than the roll")
            << 32 << u"41"_s << LongName
            << QStringList{spaces(11) + stars(21),
                           spaces(11) + u"品名"_s,
                           spaces(11) + FigureHeadings,
                           spaces(11) + u"特别长的商品名称一二"_s,
                           spaces(11) + u"三四五六七八九十ABC"_s,
                           spaces(11) + Figures};
        QTest::addRow("headings on two lines on 24 columns")
            << 24 << u"2"_s << u"咖啡"_s
            << QStringList{u"  "_s + stars(22), u"  品名"_s, spaces(3) + FigureHeadings,
                           u"  咖啡"_s, spaces(3) + Figures};
    }
    void table()
    {
        QFETCH(int, columns);
        QFETCH(QString, leadingSpaces);
        QFETCH(QString, name);
        QFETCH(QStringList, table);

        const QString roll = ComposeRollReceipt(receiptWith(name, leadingSpaces), columns);
        const QStringList free(4, BlankElement);
        QCOMPARE(tableOf(roll), table + free + QStringList{table.first()});
        // The rules under the total are the same as these.
        const QStringList elements = ElementsOf(roll);
        QCOMPARE(elements.count(table.first()), 3);
        for (const QString &line : elements) {
            if (line.contains(u'*') || line.contains(u"单价"_s) || line.contains(u"12.34"_s)) {
                QVERIFY2(CodePage::AnsiLength(line) <= columns, qPrintable(line));
            }
        }
    }

    // A goods line whose figures alone are too wide for the name column beside them: the name
    // on its line, the figures whole at the right edge on the next.
    void figuresWiderThanTheirColumns()
    {
        ReceiptInput in = CoffeeReceipt();
        in.lines[0] = {u"a"_s, u"1234567.00"_s, u"1.00"_s, u"1234567.00"_s};
        const QStringList elements = ElementsOf(ComposeRollReceipt(in, 48));
        const qsizetype at = elements.indexOf(u"  a"_s);
        QVERIFY(at > 0);
        QCOMPARE(elements.value(at + 1), spaces(19) + u" 1234567.00   1.00 1234567.00"_s);
        QCOMPARE(elements.value(at - 1), u"  品名"_s + spaces(16) + FigureHeadings); // it fits
    }

    // A figure that fills its 7-byte column stands apart from the one before it on both rolls,
    // through the printer's wrap: 1.00 and 1003.00 never read as 1.001003.00.
    void fullFiguresStayApart_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("figures");
        QTest::addRow("80 mm") << 48 << u"纸巾                 1003.00   1.00 1003.00"_s;
        QTest::addRow("58 mm") << 32 << u" 1003.00   1.00 1003.00"_s;
    }
    void fullFiguresStayApart()
    {
        QFETCH(int, columns);
        QFETCH(QString, figures);
        ReceiptInput in = CoffeeReceipt();
        in.lines[0] = {u"纸巾"_s, u"1003.00"_s, u"1.00"_s, u"1003.00"_s};
        const QStringList paper = paperLines(ComposeRollReceipt(in, columns), columns);
        const qsizetype at = lineWith(paper, figures);
        QVERIFY2(at >= 0, qPrintable(paper.join(u'\n')));
        QVERIFY(paper.filter(u"1.001003"_s).isEmpty());
    }

    // The fault this mends: a long name pushed the figures of its line across the edge of
    // 80 mm paper, and the printer's wrap cut the unit price in two.
    void composedReceiptCutsAFigure()
    {
        const ReceiptInput in = receiptWith(LongName, u"4"_s);
        const QStringList composed = paperLines(ComposeReceipt(in), 48);
        const qsizetype cut = composed.indexOf(u"    "_s + LongName + u"  12."_s);
        QVERIFY(cut >= 0);
        QCOMPARE(composed.value(cut + 1), u"34   3.00  37.02"_s);

        const QStringList roll = paperLines(ComposeRollReceipt(in, 48), 48);
        QVERIFY(roll.contains(u"    特别长的商品名称一二"_s + Figures));
    }

    // On paper, through the encoder's wrap: the figures of the long-name line stand whole on
    // one line, under their headings, the name whole around them, and nothing wider than the
    // roll.
    void figuresWholeOnPaper_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("leadingSpaces");
        for (int columns : {48, 32}) {
            for (const QString &spaces : {u"0"_s, u"2"_s, u"4"_s, u"7"_s, u"41"_s})
                QTest::addRow("%d columns, %s leading spaces", columns, qPrintable(spaces))
                    << columns << spaces;
        }
    }
    void figuresWholeOnPaper()
    {
        QFETCH(int, columns);
        QFETCH(QString, leadingSpaces);
        const ReceiptInput in = receiptWith(LongName, leadingSpaces);

        const QStringList paper = paperLines(ComposeRollReceipt(in, columns), columns);
        for (const QString &line : paper)
            QVERIFY2(CodePage::AnsiLength(line) <= columns, qPrintable(line));
        const qsizetype figures = figuresLine(paper);
        const qsizetype heading = lineWith(paper, u"金额"_s);
        QVERIFY(figures >= 0);
        QVERIFY(heading >= 0 && heading < figures);
        QCOMPARE(endColumn(paper[figures], u"12.34"_s), endColumn(paper[heading], u"单价"_s));
        QCOMPARE(endColumn(paper[figures], u"3.00"_s), endColumn(paper[heading], u"数量"_s));
        QCOMPARE(endColumn(paper[figures], u"37.02"_s), endColumn(paper[heading], u"金额"_s));
        // The name's pieces: before the figures on a narrow roll, beside and under them on a
        // wide one; the line after them is then a free line's blank.
        QString name;
        for (qsizetype i = heading + 1; i <= figures + 1 && i < paper.size(); ++i) {
            QString piece = paper[i];
            name += piece.remove(Figures).trimmed();
        }
        QCOMPARE(name, LongName);
    }

    // Lines outside the table are the composed ones, however long: the printer wraps them.
    void otherLinesAsComposed()
    {
        ReceiptInput in = receiptWith(LongName);
        in.merchantName = u"星光咖啡馆人民路总店二楼靠窗的那一家"_s;
        in.address = u"云南省昆明市五华区人民中路一号附二号"_s;
        QStringList composed = ElementsOf(ComposeReceipt(in));
        QStringList roll = ElementsOf(ComposeRollReceipt(in, 32));
        // Take the tables away, and the rule under the total, which is the table's rule.
        const QStringList composedTable = tableOf(ComposeReceipt(in));
        const QStringList rollTable = tableOf(ComposeRollReceipt(in, 32));
        composed.remove(composed.indexOf(composedTable.first()), composedTable.size());
        roll.remove(roll.indexOf(rollTable.first()), rollTable.size());
        QCOMPARE(roll.removeAll(rollTable.first()), 1);
        QCOMPARE(composed.removeAll(composedTable.first()), 1);
        QCOMPARE(roll, composed);
        QVERIFY(roll.contains(in.merchantName));
        QVERIFY(roll.contains(u"  地点:"_s + in.address));
    }

    // A bad box stops the roll's receipt with the same message as the composed one.
    void badBox()
    {
        ReceiptInput in = CoffeeReceipt();
        in.total = u"12,50"_s;
        try {
            ComposeRollReceipt(in, 32);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"'12,50' is not a valid floating point value"_s);
        }
    }

    // A roll narrower than anything the table holds still gets every character of the name,
    // and a count below one column is one.
    void rollsNarrowerThanTheFigures_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addRow("20") << 20;
        QTest::addRow("1") << 1;
        QTest::addRow("0") << 0;
        QTest::addRow("-5") << -5;
    }
    void rollsNarrowerThanTheFigures()
    {
        QFETCH(int, columns);
        const ReceiptInput in = receiptWith(LongName);
        const QString roll = ComposeRollReceipt(in, columns);
        QString all = roll;
        all.remove(u'\n').remove(u' ').remove(u'\r');
        QVERIFY(all.contains(LongName));
        if (columns < 1)
            QCOMPARE(roll, ComposeRollReceipt(in, 1));
    }
};

QTEST_GUILESS_MAIN(TestRollReceipt)
#include "tst_rollreceipt.moc"
