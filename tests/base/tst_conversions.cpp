/*
 * Checks conversions between numbers and text: money with two decimals, whole fen amounts, general
 * doubles, and the parsing of floats and integers. Apart from the German money test, each test is
 * driven by a table, where a `_data` slot fills named columns and the slot without that suffix
 * fetches them once per row. The default QLocale is the state the tests share, and it decides the
 * decimal separator. init() therefore sets it before each row and cleanup() puts the C locale
 * back.
 */
#include "base/Conversions.h"
#include "base/Error.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Conversions;

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row, so a row that switches to German cannot affect the
    // next one.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void formatMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("whole") << 3.0 << "3.00";
        QTest::addRow("product") << 2.5 * 3 << "7.50";
        QTest::addRow("no grouping") << 1234567.0 << "1234567.00";
        QTest::addRow("negative") << -12.5 << "-12.50";
        // Rounded to two decimals this is zero, and the sign must go with the digits: "-0.00"
        // would fail.
        QTest::addRow("tiny negative is zero") << -0.001 << "0.00";
        QTest::addRow("rounds") << 2.675 << "2.67"; // binary 2.67499...
    }
    void formatMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatMoney(value), text);
    }

    void formatMoneyUsesLocaleSeparatorAndReadsBack()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The comma is the German decimal separator. The grouping point must stay out, so
        // "1.234,50" would fail.
        QCOMPARE(FormatMoney(1234.5), QStringLiteral("1234,50"));
        QCOMPARE(StrToFloat(FormatMoney(1234.5)), 1234.5);
        // In German the point groups thousands, so the text must be refused, not read as 15 or as
        // one and a half.
        QVERIFY_THROWS_EXCEPTION(XpError, StrToFloat(QStringLiteral("1.5")));
    }

    // Exact for every sum a journal can add up, the sign on a magnitude under one yuan too.
    void formatFen_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<QString>("text");
        const QLocale china(QLocale::Chinese, QLocale::China);
        QTest::addRow("zero") << china << qint64(0) << "0.00";
        QTest::addRow("fen only") << china << qint64(5) << "0.05";
        QTest::addRow("yuan and fen") << china << qint64(1234) << "12.34";
        // Integer division gives -5 / 100 = 0, which has no sign, so the minus has to come from
        // the amount itself.
        QTest::addRow("negative under a yuan") << china << qint64(-5) << "-0.05";
        // 19 digits are more than a double can hold, so the last fen survive only in integer
        // arithmetic.
        QTest::addRow("beyond a double's digits")
            << china << std::numeric_limits<qint64>::max() << "92233720368547758.07";
        // The magnitude is one more than the largest qint64, so simply negating the amount would
        // overflow.
        QTest::addRow("most negative")
            << china << std::numeric_limits<qint64>::min() << "-92233720368547758.08";
        QTest::addRow("locale separator")
            << QLocale(QLocale::German, QLocale::Germany) << qint64(15560) << "155,60";
    }
    void formatFen()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, fen);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        QCOMPARE(FormatFen(fen), text);
    }

    void formatGeneral_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("whole") << 3.0 << "3";
        QTest::addRow("trailing zero dropped") << 12.50 << "12.5";
        // The sum is 0.30000000000000004 as a double; fifteen significant digits round it to 0.3.
        QTest::addRow("fifteen digits") << 0.1 + 0.2 << "0.3";
        QTest::addRow("large") << 1e20 << "1e+20";
    }
    void formatGeneral()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatGeneral(value), text);
        // The expected value takes the same trip through 15 digits, because the text "0.3" stands
        // for a slightly different double than 0.1 + 0.2.
        QCOMPARE(StrToFloat(text), QString::number(value, 'g', 15).toDouble());
    }

    // A price the settings file holds must read back at the next start.
    void formatGeneralReadsBackNearTheLargestDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double largest = std::numeric_limits<double>::max();
        // Fifteen digits would round up to 1.79769313486232e+308, which is above the largest
        // double and could not be read back, so 17 digits are expected.
        QTest::addRow("largest") << largest << "1.7976931348623157e+308";
        QTest::addRow("largest negative") << -largest << "-1.7976931348623157e+308";
        QTest::addRow("just below it") << std::nextafter(largest, 0.0) << "1.7976931348623155e+308";
        // Here 15 digits stay below the limit, so the short form is kept.
        QTest::addRow("largest with 15 digits") << 1.79769313486231e308 << "1.79769313486231e+308";
    }
    void formatGeneralReadsBackNearTheLargestDouble()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatGeneral(value), text);
        QCOMPARE(StrToFloat(text), value);
    }

    void strToFloatAccepts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addRow("money") << "24.00" << 24.0;
        QTest::addRow("integer") << "3" << 3.0;
        QTest::addRow("negative") << "-0.50" << -0.5;
        QTest::addRow("plus") << "+2" << 2.0;
        QTest::addRow("leading point") << ".5" << 0.5;
        QTest::addRow("trailing point") << "5." << 5.0;
        QTest::addRow("exponent") << "1.5e3" << 1500.0;
        QTest::addRow("blanks around") << " 7 " << 7.0;
    }
    void strToFloatAccepts()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(StrToFloat(text), value);
    }

    void strToFloatRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << "";
        QTest::addRow("letters") << "abc";
        QTest::addRow("inf") << "inf";
        QTest::addRow("nan") << "nan";
        // A value too large for a double is an error, not infinity.
        QTest::addRow("overflow") << "1e999";
        QTest::addRow("two points") << "1.2.3";
        QTest::addRow("sign only") << "-";
        QTest::addRow("point only") << ".";
        // The Chinese locale groups with a comma, yet grouped input is refused, matching
        // FormatMoney, which writes no grouping.
        QTest::addRow("grouping") << "1,000";
        QTest::addRow("hex") << "0x10";
        QTest::addRow("fullwidth digit") << QString::fromUtf8("１");
        QTest::addRow("exponent without digits") << "1e";
    }
    void strToFloatRefuses()
    {
        QFETCH(QString, text);
        // A try block is used because the message is compared too; QFAIL ends the row when nothing
        // is thrown.
        try {
            StrToFloat(text);
            QFAIL("accepted");
        } catch (const XpError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
    }

    void strToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::addRow("plain") << "3" << true << 3;
        QTest::addRow("negative") << "-3" << true << -3;
        QTest::addRow("leading blanks") << "  2" << true << 2;
        QTest::addRow("hex upper") << "$000C" << true << 12;
        QTest::addRow("hex lower") << "$ff" << true << 255;
        // The 32 bits are taken as a signed int: 4294967280 - 4294967296 = -16.
        QTest::addRow("hex top bit") << "$FFFFFFF0" << true << -16;
        QTest::addRow("max") << "2147483647" << true << 2147483647;
        QTest::addRow("overflow") << "2147483648" << false << 0;
        // Blanks may only lead here, while StrToFloat also takes them at the end.
        QTest::addRow("trailing blank") << "2 " << false << 0;
        QTest::addRow("decimal") << "2.0" << false << 0;
        QTest::addRow("letters") << "abc" << false << 0;
        QTest::addRow("empty") << "" << false << 0;
        QTest::addRow("bare dollar") << "$" << false << 0;
        QTest::addRow("hex with blank") << "$FF FF" << false << 0;
    }
    void strToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        if (ok) {
            QCOMPARE(StrToInt(text), value);
            return;
        }
        try {
            StrToInt(text);
            QFAIL("accepted");
        } catch (const XpError &e) {
            // This message has two single quotes on each side of the text, where the float message
            // has one.
            QCOMPARE(e.message(), QStringLiteral("''%1'' is not a valid integer value").arg(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
