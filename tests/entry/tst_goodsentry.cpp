/*
 * Checks the arithmetic and the rules behind one goods line: amount from quantity, quantity from
 * amount, whether the boxes hold enough to add, the finished line with its new total, and the
 * catalogue that remembers prices. Values go in and come out as text, as the boxes hold them, so
 * parsing and two-decimal formatting are tested along with the sums. Each slot ending in _data
 * fills a table, and Qt Test runs the slot of the same name once per row. The two catalogue tests
 * have no table and build their own list.
 */
#include "entry/GoodsEntry.h"
#include "base/Error.h"

#include <QLocale>
#include <QTest>

using namespace GoodsEntry;
using namespace Qt::StringLiterals;

// Qt Test stores table values through Qt's meta-type system; this makes AddInput known to it for
// addColumn and QFETCH. It has to stand at global scope, outside the test class.
Q_DECLARE_METATYPE(AddInput)

class TestGoodsEntry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every row, so each expected text, such as 105.00, must hold with a
    // Chinese default locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    // The default locale belongs to the whole process, so it goes back to C after every row,
    // failed ones included.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void amountFromQuantity_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount"); // empty: the amount box keeps its text
        QTest::addRow("2.5 x 3") << "2.5"
                                 << "3"
                                 << "7.50";
        // A price that already carries two decimals parses like a typed one: 12.00 x 2 = 24.00.
        QTest::addRow("price from lookup") << "12.00"
                                           << "2"
                                           << "24.00";
        // Zero is a valid price in this direction and gives 0.00, unlike an empty price, which
        // gives no amount at all.
        QTest::addRow("price 0") << "0"
                                 << "5"
                                 << "0.00";
        QTest::addRow("fractional quantity") << "4"
                                             << "2.50"
                                             << "10.00";
        QTest::addRow("empty price") << ""
                                     << "3"
                                     << "";
        QTest::addRow("quantity deleted") << "2.5"
                                          << ""
                                          << "";
        QTest::addRow("letters") << "2.5"
                                 << "x"
                                 << "";
        // Each factor fits a double, but the product 1e600 is beyond its limit of about 1.8e308,
        // so there is no amount rather than an infinite one.
        QTest::addRow("product overflows") << "1e300"
                                           << "1e300"
                                           << "";
    }
    void amountFromQuantity()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        const auto result = AmountFromQuantity(price, quantity);
        // No result becomes an empty string here, which is how the table writes it; a returned
        // empty text would look the same.
        QCOMPARE(result.value_or(QString()), amount);
    }

    // The columns follow the argument order of QuantityFromAmount: the amount first, then the
    // price that divides it.
    void quantityFromAmount_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addRow("10 / 4") << "10"
                                << "4"
                                << "2.50";
        QTest::addRow("price 0") << "10"
                                 << "0"
                                 << "";
        // Zero is recognised by value and not by its text, so 0.00 is refused as a divisor just
        // like 0.
        QTest::addRow("price 0.00") << "10"
                                    << "0.00"
                                    << "";
        QTest::addRow("empty price") << "10"
                                     << ""
                                     << "";
        QTest::addRow("empty amount") << ""
                                      << "4"
                                      << "";
        QTest::addRow("letters") << "ab"
                                 << "4"
                                 << "";
        // The mirror of the overflowing product: 1e300 / 1e-300 is 1e600, which no double holds.
        QTest::addRow("tiny price overflows") << "1e300"
                                              << "1e-300"
                                              << "";
    }
    void quantityFromAmount()
    {
        QFETCH(QString, amount);
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QCOMPARE(QuantityFromAmount(amount, price).value_or(QString()), quantity);
    }

    void nothingToAdd_data()
    {
        QTest::addColumn<AddInput>("input");
        QTest::addColumn<bool>("nothing");
        // The fields of AddInput run name, unit price, quantity, amount, total so far. The total
        // is empty in every row, and this one still counts as complete.
        QTest::addRow("complete") << AddInput{"A", "1", "2", "2", ""} << false;
        QTest::addRow("empty name") << AddInput{"", "1", "2", "2", ""} << true;
        QTest::addRow("empty price") << AddInput{"A", "", "2", "2", ""} << true;
        QTest::addRow("empty quantity") << AddInput{"A", "1", "", "2", ""} << true;
        QTest::addRow("empty amount") << AddInput{"A", "1", "2", "", ""} << true;
        // Only an empty name stops the add; a single blank is a name, because it is not trimmed.
        QTest::addRow("blank name counts") << AddInput{" ", "1", "2", "2", ""} << false;
    }
    void nothingToAdd()
    {
        QFETCH(AddInput, input);
        QFETCH(bool, nothing);
        QCOMPARE(NothingToAdd(input), nothing);
    }

    void prepareAdd_data()
    {
        QTest::addColumn<AddInput>("input");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("cells");
        // An empty total counts as 0, so the first line's amount becomes the total. The cells are
        // name, price, quantity and amount, with the numbers rewritten to two decimals.
        QTest::addRow("first line") << AddInput{u"咖啡"_s, "12.00", "2", "24.00", ""} << "24.00"
                                    << QStringList{u"咖啡"_s, "12.00", "2.00", "24.00"};
        // The last field is the total before this line, and the amount is added to it: 100 + 5 =
        // 105.00.
        QTest::addRow("total typed by hand") << AddInput{"A", "5", "1", "5", "100"} << "105.00"
                                             << QStringList{"A", "5.00", "1.00", "5.00"};
        QTest::addRow("name kept as typed") << AddInput{"  a b ", "1", "3", "3", "1.50"} << "4.50"
                                            << QStringList{"  a b ", "1.00", "3.00", "3.00"};
    }
    void prepareAdd()
    {
        QFETCH(AddInput, input);
        QFETCH(QString, total);
        QFETCH(QStringList, cells);
        const AddLine line = PrepareAdd(input);
        QCOMPARE(line.total, total);
        // The cells are copied into a QStringList so that QCOMPARE has the same type on both
        // sides.
        QCOMPARE(QStringList(line.line.cells.begin(), line.line.cells.end()), cells);
    }

    // The first failing box is named, in the order total, amount, unit price, quantity.
    void prepareAddFailsOnFirstBadBox_data()
    {
        QTest::addColumn<AddInput>("input");
        QTest::addColumn<QString>("message");
        // Every number is bad here and the total is named. The next three rows make one more box
        // valid each time, which pins the order of the checks.
        QTest::addRow("total") << AddInput{"A", "p", "q", "a", "t"}
                               << "'t' is not a valid floating point value";
        QTest::addRow("amount") << AddInput{"A", "p", "q", "a", ""}
                                << "'a' is not a valid floating point value";
        QTest::addRow("price") << AddInput{"A", "p", "q", "1", "2"}
                               << "'p' is not a valid floating point value";
        QTest::addRow("quantity") << AddInput{"A", "1", "q", "1", ""}
                                  << "'q' is not a valid floating point value";
        // Both numbers parse, but 1.7e308 + 1e308 = 2.7e308 passes the largest double. The message
        // quotes the texts as typed.
        QTest::addRow("sum overflows") << AddInput{"A", "1", "1", "1e308", "1.7e308"}
                                       << "The total 1.7e308 plus the amount 1e308 is too large";
        QTest::addRow("sum overflows below zero")
            << AddInput{"A", "1", "1", "-1e308", "-1e308"}
            << "The total -1e308 plus the amount -1e308 is too large";
        // Quantity and amount are both zero, and the quantity is the one reported, so its check
        // must come before the amount's.
        QTest::addRow("zero quantity")
            << AddInput{"A", "3", "0", "0", ""} << "The quantity must be more than 0.00";
        QTest::addRow("negative quantity")
            << AddInput{"A", "12", "-1", "-12", "30"} << "The quantity must be more than 0.00";
        // The limit applies to the rounded value: 0.004 is above zero but would be written as
        // 0.00, although the amount 0.01 is fine.
        QTest::addRow("quantity rounding to zero")
            << AddInput{"A", "3", "0.004", "0.01", ""} << "The quantity must be more than 0.00";
        // The quantity passes, so the negative price shows up through its amount, -6.
        QTest::addRow("negative price")
            << AddInput{"A", "-3", "2", "-6", ""} << "The amount must be more than 0.00";
        QTest::addRow("amount rounding to zero")
            << AddInput{"A", "0.001", "2", "0.002", ""} << "The amount must be more than 0.00";
    }
    void prepareAddFailsOnFirstBadBox()
    {
        QFETCH(AddInput, input);
        QFETCH(QString, message);
        try {
            // PrepareAdd has to throw; if it returns, QFAIL records the failure and leaves the
            // slot.
            PrepareAdd(input);
            QFAIL("accepted");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void rememberProduct()
    {
        ProductCatalogue catalogue;
        QVERIFY(RememberProduct(catalogue, "ABC", 3));
        // A name inside a listed name is still a product of its own.
        QVERIFY(RememberProduct(catalogue, "AB", 2));
        QVERIFY(RememberProduct(catalogue, "abc", 4)); // case-sensitive
        // False means the name was already listed: its price changes from 3 to 5 and the size
        // stays 3.
        QVERIFY(!RememberProduct(catalogue, "ABC", 5));
        QCOMPARE(catalogue.size(), 3);
        QCOMPARE(catalogue.price("ABC"), 5.0);
        QCOMPARE(catalogue.price("AB"), 2.0);
        QCOMPARE(catalogue.price("abc"), 4.0);
        QVERIFY(!catalogue.price("ab").has_value());
        // Entries keep the order in which they were added, and a price update does not move them.
        QCOMPARE(catalogue.entries().at(1).name, QStringLiteral("AB"));
    }

    // append does not look for duplicates, so a catalogue can hold a name twice. RememberProduct
    // must then update each of them, or the entries would disagree on the price.
    void duplicateNamesAllTakeTheNewPrice()
    {
        ProductCatalogue catalogue;
        catalogue.append({"X", 1});
        catalogue.append({"Y", 2});
        catalogue.append({"X", 3});
        QCOMPARE(catalogue.price("X"), 1.0); // look-up takes the first
        QVERIFY(!RememberProduct(catalogue, "X", 9));
        QCOMPARE(catalogue.entries().at(0).unitPrice, 9.0);
        QCOMPARE(catalogue.entries().at(2).unitPrice, 9.0);
        QCOMPARE(catalogue.entries().at(1).unitPrice, 2.0);
        catalogue.clear();
        QVERIFY(!catalogue.contains("X"));
        // After clear the name counts as new again, hence true.
        QVERIFY(RememberProduct(catalogue, "X", 1));
    }
};

QTEST_GUILESS_MAIN(TestGoodsEntry)
#include "tst_goodsentry.moc"
