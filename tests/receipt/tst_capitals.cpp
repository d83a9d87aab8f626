/*
 * Checks how an amount held as a double is written in Chinese capital numerals, in a plain form
 * and a bank form, and how it becomes a whole number of fen. Qt Test runs each test method once
 * per row of the table filled by the method of the same name ending in _data. The methods share no
 * state, so their order does not matter. Several amounts, such as 1.999 and 0.125, stand in both
 * the capitals and the fen tables, which ties the two roundings together.
 */
#include "base/Error.h"
#include "receipt/Capitals.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestCapitals : public QObject
{
    Q_OBJECT

private slots:
    void capitals_data()
    {
        // Qt Test checks at run time that a value's type is exactly its column's type, so whole
        // amounts are written 15.0, not 15.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");

        // Worked examples.
        QTest::addRow("1") << 1.0 << u"壹元"_s;
        QTest::addRow("15") << 15.0 << u"壹拾伍元"_s;
        QTest::addRow("101") << 101.0 << u"壹佰零壹元"_s;
        QTest::addRow("1010") << 1010.0 << u"壹仟零壹拾元"_s;
        QTest::addRow("10005") << 10005.0 << u"壹万零伍元"_s;
        // The digits split from the right into sections of four, 10 and 0005. The upper one gives
        // 壹拾 and 万; the three leading zeros of the lower one give a single 零 before 伍.
        QTest::addRow("100005") << 100005.0 << u"壹拾万零伍元"_s;
        QTest::addRow("110000") << 110000.0 << u"壹拾壹万元"_s;
        QTest::addRow("1000200") << 1000200.0 << u"壹佰万零贰佰元"_s;
        QTest::addRow("1010000") << 1010000.0 << u"壹佰零壹万元"_s;
        QTest::addRow("10000001") << 10000001.0 << u"壹仟万零壹元"_s;
        QTest::addRow("12.30") << 12.30 << u"壹拾贰元叁角"_s;
        QTest::addRow("3.45") << 3.45 << u"叁元肆角伍分"_s;
        QTest::addRow("1234.50") << 1234.50 << u"壹仟贰佰叁拾肆元伍角"_s;
        QTest::addRow("16409.02") << 16409.02 << u"壹万陆仟肆佰零玖元贰分"_s;
        QTest::addRow("99999999.99")
            << 99999999.99 << u"玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;

        // Rules and edge cases of the steps.
        QTest::addRow("5") << 5.0 << u"伍元"_s;
        QTest::addRow("10 keeps its digit") << 10.0 << u"壹拾元"_s;
        QTest::addRow("20") << 20.0 << u"贰拾元"_s;
        QTest::addRow("100") << 100.0 << u"壹佰元"_s;
        QTest::addRow("1001 one zero for a run") << 1001.0 << u"壹仟零壹元"_s;
        // Sections 100 and 2000: the lower one has no leading zero, so this form writes no 零,
        // although the upper one ends in zeros. In 1000200 the lower section is 0200 and does get
        // one. The bank form differs here.
        QTest::addRow("1002000 no zero after 万") << 1002000.0 << u"壹佰万贰仟元"_s;
        QTest::addRow("1000000") << 1000000.0 << u"壹佰万元"_s;
        QTest::addRow("120000") << 120000.0 << u"壹拾贰万元"_s;
        QTest::addRow("10100") << 10100.0 << u"壹万零壹佰元"_s;
        QTest::addRow("10010000") << 10010000.0 << u"壹仟零壹万元"_s;
        QTest::addRow("10.5") << 10.5 << u"壹拾元伍角"_s;
        QTest::addRow("2.05") << 2.05 << u"贰元伍分"_s;
        QTest::addRow("20.07 no 零 for zero jiao") << 20.07 << u"贰拾元柒分"_s;
        QTest::addRow("24.00") << 24.0 << u"贰拾肆元"_s;

        // From one 亿 up: four-digit sections, no stray 万.
        QTest::addRow("123456789") << 123456789.0 << u"壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元"_s;
        QTest::addRow("100000000") << 100000000.0 << u"壹亿元"_s;
        QTest::addRow("100000005") << 100000005.0 << u"壹亿零伍元"_s;
        QTest::addRow("100001000") << 100001000.0 << u"壹亿零壹仟元"_s;
        // Sections 2300, 0001 and 0000: 零 comes from the leading zeros of the middle section, and
        // the empty last section adds nothing before 元.
        QTest::addRow("230000010000") << 230000010000.0 << u"贰仟叁佰亿零壹万元"_s;
        QTest::addRow("100001000000") << 100001000000.0 << u"壹仟亿零壹佰万元"_s;
        QTest::addRow("1000000000000") << 1000000000000.0 << u"壹万亿元"_s;
        QTest::addRow("1234567890123")
            << 1234567890123.0 << u"壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元"_s;
        QTest::addRow("10^16") << 1e16 << u"壹亿亿元"_s;
        // Above 2^53 not every whole number is a double. Here the spacing is 2, so the final 4 is
        // held exactly and must not be lost.
        QTest::addRow("10^16 + 4") << 10000000000000004.0 << u"壹亿亿零肆元"_s;
        // Doubles just below 10^17 are 16 apart, so this is the last one before the first refused
        // amount.
        QTest::addRow("largest below 10^17")
            << 99999999999999984.0
            << u"玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰捌拾肆元"_s;

        // Below one yuan.
        QTest::addRow("0") << 0.0 << u"零元"_s;
        QTest::addRow("0.05") << 0.05 << u"伍分"_s;
        QTest::addRow("0.5") << 0.5 << u"伍角"_s;
        QTest::addRow("0.25") << 0.25 << u"贰角伍分"_s;
        QTest::addRow("0.004 rounds to zero") << 0.004 << u"零元"_s;

        // Rounded to cents first, halves away from zero.
        QTest::addRow("1.999 carries into yuan") << 1.999 << u"贰元"_s;
        QTest::addRow("9.996 carries into tens") << 9.996 << u"壹拾元"_s;
        QTest::addRow("9.995 is binary 9.99499...") << 9.995 << u"玖元玖角玖分"_s;
        QTest::addRow("0.125 half up") << 0.125 << u"壹角叁分"_s; // exactly representable half
        QTest::addRow("99.996") << 99.996 << u"壹佰元"_s;

        // Negative amounts.
        QTest::addRow("-12.5") << -12.5 << u"负壹拾贰元伍角"_s;
        QTest::addRow("-0.05") << -0.05 << u"负伍分"_s;
        QTest::addRow("-0.001 is zero") << -0.001 << u"零元"_s;
        // Negative zero has its sign bit set but is not less than zero; 负 must not appear.
        QTest::addRow("-0.0") << -0.0 << u"零元"_s;
        QTest::addRow("-0.125 half away from zero") << -0.125 << u"负壹角叁分"_s;
    }
    void capitals()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(AmountInCapitals(amount), text);
    }

    // The People's Bank's form for bills, as 小票内容 offers it: the whole text after the label.
    void bankForm_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // A zero 角 before a 分 writes 零; no 整 after 分.
        QTest::addRow("1015.04") << 1015.04 << u"壹仟零壹拾伍元零肆分"_s;
        // The same amount in the plain form ends in 玖元贰分, without the 零.
        QTest::addRow("16409.02") << 16409.02 << u"壹万陆仟肆佰零玖元零贰分"_s;
        QTest::addRow("325.04") << 325.04 << u"叁佰贰拾伍元零肆分"_s;
        QTest::addRow("10.05") << 10.05 << u"壹拾元零伍分"_s;
        QTest::addRow("3.45") << 3.45 << u"叁元肆角伍分"_s;
        QTest::addRow("1680.32") << 1680.32 << u"壹仟陆佰捌拾元叁角贰分"_s;
        // 整 after 元; a sum ending in 角 needs none.
        QTest::addRow("1") << 1.0 << u"壹元整"_s;
        QTest::addRow("10") << 10.0 << u"壹拾元整"_s;
        QTest::addRow("1409.50") << 1409.50 << u"壹仟肆佰零玖元伍角"_s;
        QTest::addRow("100.10") << 100.10 << u"壹佰元壹角"_s;
        // A 零 between 万 (or 亿) and a lower section.
        QTest::addRow("1002000") << 1002000.0 << u"壹佰万零贰仟元整"_s;
        // Sections 10 and 7000: the lower one has no leading zero, yet 零 is written because the
        // upper one ends in zero. In 120000000 the upper section is 1, so 贰仟万 follows 亿 directly.
        QTest::addRow("107000.53") << 107000.53 << u"壹拾万零柒仟元伍角叁分"_s;
        QTest::addRow("100005") << 100005.0 << u"壹拾万零伍元整"_s;
        QTest::addRow("10005") << 10005.0 << u"壹万零伍元整"_s;
        QTest::addRow("1000200") << 1000200.0 << u"壹佰万零贰佰元整"_s;
        QTest::addRow("1010000") << 1010000.0 << u"壹佰零壹万元整"_s;
        QTest::addRow("10200000") << 10200000.0 << u"壹仟零贰拾万元整"_s;
        QTest::addRow("100000000") << 100000000.0 << u"壹亿元整"_s;
        QTest::addRow("100000005") << 100000005.0 << u"壹亿零伍元整"_s;
        QTest::addRow("120000000") << 120000000.0 << u"壹亿贰仟万元整"_s;
        QTest::addRow("100005000") << 100005000.0 << u"壹亿零伍仟元整"_s;
        QTest::addRow("99999999.99")
            << 99999999.99 << u"玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;
        // Below one yuan no 元; nothing at all is 零元整.
        QTest::addRow("0.05") << 0.05 << u"伍分"_s;
        QTest::addRow("0.50") << 0.5 << u"伍角"_s;
        QTest::addRow("0") << 0.0 << u"零元整"_s;
        QTest::addRow("-3.04") << -3.04 << u"负叁元零肆分"_s;
    }
    void bankForm()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(AmountInBankCapitals(amount), text);
    }

    // The limit is exclusive and the same for both signs. NaN needs its own row because ordered
    // comparisons with it are false, so a plain range test can miss it.
    void refused_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addRow("10^17") << 1e17;
        QTest::addRow("-10^17") << -1e17;
        QTest::addRow("10^20") << 1e20;
        QTest::addRow("largest double") << std::numeric_limits<double>::max();
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::addRow("-infinity") << -std::numeric_limits<double>::infinity();
        QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    }
    void refused()
    {
        QFETCH(double, amount);
        try {
            AmountInCapitals(amount);
            // Reached only if nothing was thrown; QFAIL records the failure and returns from the
            // method.
            QFAIL("no error");
        } catch (const XpError &e) {
            QVERIFY2(e.message().contains(u"cannot be written in Chinese capital numerals"),
                     qPrintable(e.message()));
        }
        // The fen conversion must refuse the same amounts: 10^17 yuan would be 10^19 fen, beyond
        // the qint64 maximum of about 9.22 × 10^18.
        QVERIFY_THROWS_EXCEPTION(XpError, AmountInFen(amount));
    }

    // The fen the journal adds up are the capitals' own rounding: a day's sum matches what
    // the receipts said in words.
    void fen_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("fen");
        QTest::addRow("24.00") << 24.0 << qint64(2400);
        QTest::addRow("1.999 rounds up") << 1.999 << qint64(200);
        // Multiplying this double by 100 gives exactly 267.5, which would round to 268. Expecting
        // 267 means the rounding must go by the stored value, slightly below 2.675.
        QTest::addRow("2.675 stored below the half") << 2.675 << qint64(267);
        QTest::addRow("0.125 half away from zero") << 0.125 << qint64(13);
        QTest::addRow("-12.5") << -12.5 << qint64(-1250);
        QTest::addRow("-0.001") << -0.001 << qint64(0);
        // The result does not fit in 32 bits, so a narrower integer on the way would show here.
        QTest::addRow("12345678901.5") << 12345678901.5 << qint64(1234567890150);
    }
    void fen()
    {
        QFETCH(double, amount);
        QFETCH(qint64, fen);
        QCOMPARE(AmountInFen(amount), fen);
    }
};

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
