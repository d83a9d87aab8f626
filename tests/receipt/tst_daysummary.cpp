// The day summary receipt: its lines for a day as a shop has them, an empty day, sums past
// what a double holds to the fen, the margins converted and refused as on the receipt.

#include "base/CodePage.h"
#include "base/Error.h"
#include "receipt/DaySummary.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Drives ComposeDaySummary with hand-built inputs and compares the text it returns, either whole
// or by the property under test. Inputs start from one complete sample day, and each case changes
// its own copy, so a row differs from its base only in the fields it sets. Qt Test runs a _data
// method first to fill a table, then the method of the same name once per row, with init and
// cleanup around each run. The default locale is the one state the tests share, and the figures
// expected here depend on it.
Q_DECLARE_METATYPE(DaySummaryInput)

namespace {

// One blank margin unit: a line holding a space, ended by CR LF, then an empty line. Splitting the
// text at LF therefore leaves a CR in the first of the two.
const QString Unit = u" \r\n\n"_s;
const QString Rule = QString(42, u'*');

// The figures agree with each other: 3 + 2 receipts make 5, and 4560 + 11000 fen make 15560. Keep
// them so when changing one, as several tests look for 155.60 and 110.00 literally. The margins
// are strings because the composer parses them itself.
DaySummaryInput fixtureDay()
{
    DaySummaryInput in;
    in.margins.leadingSpaces = u"2"_s;
    in.margins.blankBefore = u"1"_s;
    in.margins.blankAfter = u"2"_s;
    in.merchantName = u"星光咖啡馆"_s;
    in.day = QDate(2024, 5, 17);
    in.receipts = 5;
    in.totalFen = 15560;
    in.operators = {{u"张三"_s, 3, 4560}, {u"Li Si 李四"_s, 2, 11000}};
    return in;
}

} // namespace

class TestDaySummary : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts need a point as decimal separator. Because cleanup runs even after a
    // failed check, a test may set another default locale without disturbing the next one.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void whole_data()
    {
        QTest::addColumn<DaySummaryInput>("input");
        QTest::addColumn<QString>("expected");

        // The merchant name starts at the margin while the other printed lines take the two
        // leading spaces.
        QTest::addRow("a day with two operators")
            << fixtureDay()
            << Unit
                   + u"星光咖啡馆\n"_s
                     u"  日结 2024/05/17\n"_s
                     u"  ******************************************\n"_s
                     u"  小票数: 5\n"_s
                     u"  合计: 155.60\n"_s
                     u"  张三                       3         45.60\n"_s
                     u"  Li Si 李四                 2        110.00\n"_s
                     u"  ******************************************\n"_s
                     u"  合计大写:壹佰伍拾伍元陆角整\n"_s
                   + Unit + Unit;

        // A day without receipts still prints both rules, a zero total and its capitals; just the
        // operator lines drop out. The blank margins are zero here, and the rows below copy that.
        DaySummaryInput empty = fixtureDay();
        empty.margins.blankBefore = u"0"_s;
        empty.margins.blankAfter = u"0"_s;
        empty.receipts = 0;
        empty.totalFen = 0;
        empty.operators.clear();
        QTest::addRow("no receipts") << empty
                                     << u"星光咖啡馆\n"_s
                                        u"  日结 2024/05/17\n"_s
                                        u"  ******************************************\n"_s
                                        u"  小票数: 0\n"_s
                                        u"  合计: 0.00\n"_s
                                        u"  ******************************************\n"_s
                                        u"  合计大写:零元整\n"_s;

        // 98765432101.23 is no double: the figures come from the fen exactly. Figures as wide
        // as their columns keep a space between them.
        DaySummaryInput large = empty;
        large.margins.leadingSpaces = u"0"_s;
        // An empty merchant name keeps its line, so the text opens with a bare line break.
        large.merchantName.clear();
        large.receipts = 1234567;
        large.totalFen = 9876543210123;
        // The name is padded to 21 bytes and the count takes 7; with the separating space and the
        // 14 characters of the amount the line comes to 43, one more than the rule.
        large.operators = {{u"王五"_s, 1234567, 9876543210123}};
        QTest::addRow("a large total")
            << large
            << u"\n"_s
               u"日结 2024/05/17\n"_s
               u"******************************************\n"_s
               u"小票数: 1234567\n"_s
               u"合计: 98765432101.23\n"_s
                   + u"王五"_s + QString(17, u' ')
                   + u"1234567 98765432101.23\n"_s
                     u"******************************************\n"_s
                     u"合计大写:玖佰捌拾柒亿陆仟伍佰肆拾叁万贰仟壹佰零壹元贰角叁分整\n"_s;

        DaySummaryInput unnamed = empty;
        unnamed.margins.leadingSpaces = u"0"_s;
        unnamed.receipts = 2;
        unnamed.totalFen = 305;
        // The missing name prints as (未填), which is 6 bytes against 4 for 张三, so two fewer spaces
        // follow it and the counts still line up. The capitals of 3.05 go from 叁元 straight to 伍分,
        // with no 零 for the absent 角.
        unnamed.operators = {{QString(), 1, 5}, {u"张三"_s, 1, 300}};
        QTest::addRow("an operator without a name")
            << unnamed
            << u"星光咖啡馆\n"_s
               u"日结 2024/05/17\n"_s
               u"******************************************\n"_s
               u"小票数: 2\n"_s
               u"合计: 3.05\n"_s
               u"(未填)                     1          0.05\n"_s
               u"张三                       1          3.00\n"_s
               u"******************************************\n"_s
               u"合计大写:叁元伍分整\n"_s;

        DaySummaryInput refund = unnamed;
        // The sign stands directly before the figure, and the capitals carry 负 instead.
        refund.totalFen = -350;
        refund.operators = {{u"张三"_s, 2, -350}};
        QTest::addRow("a negative total") << refund
                                          << u"星光咖啡馆\n"_s
                                             u"日结 2024/05/17\n"_s
                                             u"******************************************\n"_s
                                             u"小票数: 2\n"_s
                                             u"合计: -3.50\n"_s
                                             u"张三                       2         -3.50\n"_s
                                             u"******************************************\n"_s
                                             u"合计大写:负叁元伍角整\n"_s;

        // Voids and refunds net the day, its capitals those of the net; a shift close says the
        // cash expected and counted.
        DaySummaryInput corrected = unnamed;
        // 合计 stays at the sum before corrections: 10305 - 5 - 300 leaves 10000 fen, which 净额 and
        // the capitals show as 100.00.
        corrected.totalFen = 10305;
        corrected.operators = {{u"张三"_s, 2, 10305}};
        corrected.voids = 1;
        // Void and refund amounts are given as positive fen and printed with a minus.
        corrected.voidFen = 5;
        corrected.refunds = 2;
        corrected.refundFen = 300;
        // The time goes in with seconds and is printed without them.
        corrected.shifts = {{u"12:00:00"_s, u"张三"_s, 20000, 19950}};
        QTest::addRow("voids, refunds and a shift")
            << corrected
            << u"星光咖啡馆\n"_s
               u"日结 2024/05/17\n"_s
               u"******************************************\n"_s
               u"小票数: 2\n"_s
               u"合计: 103.05\n"_s
               u"张三                       2        103.05\n"_s
               u"作废:                      1         -0.05\n"_s
               u"退货:                      2         -3.00\n"_s
               u"净额: 100.00\n"_s
               u"交班 12:00 张三 应有 200.00 实点 199.50\n"_s
               u"******************************************\n"_s
               u"合计大写:壹佰元整\n"_s;
    }
    void whole()
    {
        QFETCH(DaySummaryInput, input);
        QFETCH(QString, expected);
        QCOMPARE(ComposeDaySummary(input), expected);
    }

    // An operator line is as wide as the rule, in bytes as the printer counts them.
    void operatorLineWidth()
    {
        const QStringList lines = ComposeDaySummary(fixtureDay()).split(u'\n');
        // indexOf gives -1 when the total line is absent, so the sum is then 0 and the next check
        // stops the test. Otherwise it is the first operator line, which directly follows the
        // total.
        const qsizetype first = lines.indexOf(u"  合计: 155.60"_s) + 1;
        QVERIFY(first > 0);
        for (qsizetype i = first; i < first + 2; ++i)
            QCOMPARE(CodePage::AnsiLength(lines[i]), 2 + 42);
    }

    void prefix_data()
    {
        QTest::addColumn<QString>("leadingSpaces");
        QTest::addColumn<int>("spaces");
        QTest::addRow("0") << u"0"_s << 0;
        QTest::addRow("negative is none") << u"-3"_s << 0;
        QTest::addRow("41") << u"41"_s << 41;
        QTest::addRow("60 is capped at 41") << u"60"_s << 41;
        // A leading $ marks hexadecimal digits, so $A is ten spaces.
        QTest::addRow("hexadecimal") << u"$A"_s << 10;
    }
    void prefix()
    {
        QFETCH(QString, leadingSpaces);
        QFETCH(int, spaces);
        DaySummaryInput in = fixtureDay();
        // Without blank units the merchant name is the first piece of the split, and the piece
        // after the final line break is empty.
        in.margins.blankBefore = u"0"_s;
        in.margins.blankAfter = u"0"_s;
        in.margins.leadingSpaces = leadingSpaces;
        const QStringList lines = ComposeDaySummary(in).split(u'\n');
        QCOMPARE(lines.first(), u"星光咖啡馆"_s); // the merchant name never takes the prefix
        QCOMPARE(lines.last(), QString());        // the text ends in a line break
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            const QString line = lines[i];
            // The second condition makes the count exact; startsWith alone would also accept a
            // deeper indent.
            QVERIFY2(line.startsWith(QString(spaces, u' ')) && line[spaces] != u' ',
                     qPrintable(line));
        }
    }

    void blankUnits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("unitsBefore");
        QTest::addColumn<int>("unitsAfter");
        QTest::addRow("3 before, none after") << u"3"_s << u"0"_s << 3 << 0;
        QTest::addRow("negative is none") << u"-2"_s << u"4"_s << 0 << 4;
        // 2000000000 still parses as an integer, so it is capped and not refused; 1001 is the
        // first value over the limit.
        QTest::addRow("above 1000 is capped at 1000")
            << u"2000000000"_s << u"1001"_s << 1000 << 1000;
    }
    void blankUnits()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, unitsBefore);
        QFETCH(int, unitsAfter);
        DaySummaryInput in = fixtureDay();
        in.margins.blankBefore = before;
        in.margins.blankAfter = after;
        const QString text = ComposeDaySummary(in);
        QVERIFY(text.startsWith(Unit.repeated(unitsBefore) + u"星光咖啡馆\n"_s));
        QVERIFY(text.endsWith(u"整\n"_s + Unit.repeated(unitsAfter)));
        // The two checks above fix the units at either end; the total count shows that none stands
        // between the lines.
        QCOMPARE(text.count(Unit), unitsBefore + unitsAfter);
    }

    // An empty box is refused like any other text that is no integer, not read as zero. The
    // message puts the value between doubled quotes, which leaves four in a row for an empty one.
    void badMargins_data()
    {
        QTest::addColumn<QString>("leadingSpaces");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        QTest::addRow("leading spaces")
            << u"2a"_s << u"0"_s << u"0"_s << u"''2a'' is not a valid integer value"_s;
        QTest::addRow("blank before empty")
            << u"2"_s << QString() << u"0"_s << u"'''' is not a valid integer value"_s;
        QTest::addRow("blank after")
            << u"2"_s << u"0"_s << u"1.5"_s << u"''1.5'' is not a valid integer value"_s;
        // With several bad boxes the first one in reading order is reported.
        QTest::addRow("leading spaces first")
            << u"z"_s << u"y"_s << u"w"_s << u"''z'' is not a valid integer value"_s;
        QTest::addRow("blank before before blank after")
            << u"2"_s << u"y"_s << u"w"_s << u"''y'' is not a valid integer value"_s;
    }
    void badMargins()
    {
        QFETCH(QString, leadingSpaces);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, message);
        DaySummaryInput in = fixtureDay();
        in.margins.leadingSpaces = leadingSpaces;
        in.margins.blankBefore = before;
        in.margins.blankAfter = after;
        try {
            ComposeDaySummary(in);
            // Reached when the call returns normally, so a margin that is silently accepted fails
            // the row.
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // Figures take the decimal separator of the locale, as every figure the window writes.
    void localeSeparator()
    {
        // Replaces the Chinese default that init has just set; cleanup takes it back.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        DaySummaryInput in = fixtureDay();
        const QString text = ComposeDaySummary(in);
        QVERIFY2(text.contains(u"  合计: 155,60\n"_s), qPrintable(text));
        // A comma is as wide as the point, so the eight spaces of padding before 110,00 stay the
        // same.
        QVERIFY2(text.contains(u"        110,00\n"_s), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestDaySummary)
#include "tst_daysummary.moc"
