/*
 * Drives the goods-entry controls of the main window and checks what typing does to neighbouring
 * boxes, what the add button writes to grid, total and catalogue, and when it refuses. Tests build
 * their own WindowFixture, with a temporary folder and a scripted desktop, so no goods or settings
 * carry over from one to the next. open() has to come before a control is reached, because the
 * lookup goes through the window it creates. typeInto moves the focus into a box and setText does
 * not; the tests rely on this to tell a cashier's input from values merely put in place. Messages
 * are collected in f.desktop and compared there.
 */
#include "WindowFixture.h"

#include "platform/GoodsGrid.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

// Goods entry on the real window, typed as a user types.
class TestGoodsEntryWindow : public QObject
{
    Q_OBJECT

    static QByteArray catalogueFixture()
    {
        // The prices have no fixed decimals, so a looked-up "2.50" shows that the window formatted
        // 2.5 itself. ABC is there for the tests that type AB, a part of a listed name.
        return u"[sp]\n0=咖啡|12\n1=ABC|3\n2=Tea|2.5\n"_s.toUtf8();
    }

    // Reads columns 1 to 4 of a grid row: product, unit price, quantity, amount. Column 0 is left
    // out because it holds the row number, so an unused row equals QStringList(4), four empty
    // strings. Note that cell() takes the column first.
    static QStringList row(const WindowFixture &f, int r)
    {
        auto *grid = f.goodsGrid();
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << grid->cell(c, r);
        return cells;
    }

    // The entries of the drop-down list in their order, which is separate from the text in its
    // edit box: a name can be typed there without being listed.
    static QStringList productList(const WindowFixture &f)
    {
        QStringList items;
        for (int i = 0; i < f.productBox()->count(); ++i)
            items << f.productBox()->itemText(i);
        return items;
    }

    // Enters a whole line by typing. The amount is not typed; it comes from the quantity typed
    // last. The quantity box is not cleared here, so it must be empty on entry, as a successful
    // add leaves it.
    static void add(WindowFixture &f, const QString &name, const QString &price,
                    const QString &quantity)
    {
        // An add keeps the product and the price in their boxes, and typeInto does not clear a box
        // first, so old text would mix with the new.
        f.productBox()->setEditText(QString());
        typeInto(f.productBox(), name);
        // Cleared only after the name is typed, because a name found in the catalogue fills in its
        // own price.
        f.unitPriceEdit()->clear();
        typeInto(f.unitPriceEdit(), price);
        typeInto(f.quantityEdit(), quantity);
        QTest::mouseClick(f.addButton(), Qt::LeftButton);
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    // Runs before each data row as well as each plain test, so the number and text formats do not
    // depend on the machine's locale.
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // A price of 0 is a valid factor and gives 0.00, while an empty price or a quantity of letters
    // leaves the amount alone.
    void amountFollowsQuantity_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addRow("2.5 x 3") << "2.5"
                                 << "3"
                                 << "7.50";
        QTest::addRow("price 0") << "0"
                                 << "3"
                                 << "0.00";
        QTest::addRow("empty price keeps amount") << ""
                                                  << "3"
                                                  << "old";
        QTest::addRow("letters keep amount") << "2"
                                             << "x"
                                             << "old";
    }
    void amountFollowsQuantity()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        WindowFixture f;
        f.open();
        // A marker no computation could produce: if it is still there at the end, the amount was
        // not written.
        f.amountEdit()->setText(u"old"_s);
        typeInto(f.unitPriceEdit(), price);
        typeInto(f.quantityEdit(), quantity);
        QCOMPARE(f.amountEdit()->text(), amount);
        QVERIFY(f.desktop.errors.isEmpty());
    }

    // The reverse direction divides: 10 / 4 = 2.50. Here a price of 0 has to leave the quantity
    // alone, since there is nothing to divide by, unlike the multiplication above.
    void quantityFollowsAmount_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("quantity");
        QTest::addRow("10 / 4") << "4"
                                << "10"
                                << "2.50";
        QTest::addRow("price 0 keeps quantity") << "0"
                                                << "10"
                                                << "old";
        QTest::addRow("empty price keeps quantity") << ""
                                                    << "10"
                                                    << "old";
    }
    void quantityFollowsAmount()
    {
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, quantity);
        WindowFixture f;
        f.open();
        f.quantityEdit()->setText(u"old"_s);
        typeInto(f.unitPriceEdit(), price);
        typeInto(f.amountEdit(), amount);
        QCOMPARE(f.quantityEdit()->text(), quantity);
        QVERIFY(f.desktop.errors.isEmpty());
    }

    // An emptied quantity counts as no input rather than as 0: the amount stays 6.00 and does not
    // become 0.00 or empty.
    void deletingTheQuantityKeepsTheAmount()
    {
        WindowFixture f;
        f.open();
        typeInto(f.unitPriceEdit(), u"2"_s);
        typeInto(f.quantityEdit(), u"3"_s);
        QCOMPARE(f.amountEdit()->text(), u"6.00"_s);
        eraseAll(f.quantityEdit());
        QCOMPARE(f.quantityEdit()->text(), QString());
        QCOMPARE(f.amountEdit()->text(), u"6.00"_s);
    }

    // Computation starts only from the box being typed in. Otherwise the first write would give 2
    // x 3 = 6.00 in the amount, and the second 10 / 2 = 5.00 in the quantity, so the two boxes
    // would keep overwriting each other.
    void programWritesStartNoComputation()
    {
        WindowFixture f;
        f.open();
        typeInto(f.unitPriceEdit(), u"2"_s);
        f.quantityEdit()->setText(u"3"_s); // focus is elsewhere
        QCOMPARE(f.amountEdit()->text(), QString());
        f.amountEdit()->setText(u"10"_s);
        QCOMPARE(f.quantityEdit()->text(), u"3"_s);
    }

    // The lookup needs the whole name in the same case; anything else leaves the price box as it
    // was. The Chinese name arrives as an input-method commit and the Latin ones as key presses,
    // so both ways of input are covered.
    void priceLookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("price");
        QTest::addRow("exact Chinese") << u"咖啡"_s << u"12.00"_s;
        QTest::addRow("exact Latin") << u"Tea"_s << u"2.50"_s;
        QTest::addRow("other case") << u"tea"_s << u"old"_s;
        QTest::addRow("part of a name") << u"AB"_s << u"old"_s;
    }
    void priceLookup()
    {
        QFETCH(QString, typed);
        QFETCH(QString, price);
        WindowFixture f(catalogueFixture());
        f.open();
        f.unitPriceEdit()->setText(u"old"_s);
        typeInto(f.productBox(), typed);
        QCOMPARE(f.unitPriceEdit()->text(), price);
    }

    // A new price does not recompute the amount: it stays at 2 x 1 = 2.00 and does not become 2 x
    // 12 = 24.00 until the quantity is typed again.
    void pickingAProductKeepsTheAmount()
    {
        WindowFixture f(catalogueFixture());
        f.open();
        typeInto(f.unitPriceEdit(), u"1"_s);
        typeInto(f.quantityEdit(), u"2"_s);
        QCOMPARE(f.amountEdit()->text(), u"2.00"_s);
        f.productBox()->setCurrentIndex(0); // picked from the list
        QCOMPARE(f.productBox()->currentText(), u"咖啡"_s);
        QCOMPARE(f.unitPriceEdit()->text(), u"12.00"_s);
        QCOMPARE(f.amountEdit()->text(), u"2.00"_s);
    }

    // The price is never typed here; it comes from the catalogue. The total grows by the line
    // amounts, 36.00 + 12.00 = 48.00, and only quantity and amount are emptied after an add.
    void addPutsTheLineIntoTheFirstFreeRow()
    {
        WindowFixture f(catalogueFixture());
        f.open();
        typeInto(f.productBox(), u"咖啡"_s);
        typeInto(f.quantityEdit(), u"3"_s);
        QTest::mouseClick(f.addButton(), Qt::LeftButton);
        QCOMPARE(row(f, 1), (QStringList{u"咖啡"_s, u"12.00"_s, u"3.00"_s, u"36.00"_s}));
        QCOMPARE(f.totalEdit()->text(), u"36.00"_s);
        QCOMPARE(f.quantityEdit()->text(), QString());
        QCOMPARE(f.amountEdit()->text(), QString());
        QCOMPARE(f.productBox()->currentText(), u"咖啡"_s);
        QCOMPARE(f.unitPriceEdit()->text(), u"12.00"_s);
        // The same product again needs only a new quantity.
        typeInto(f.quantityEdit(), u"1"_s);
        QTest::mouseClick(f.addButton(), Qt::LeftButton);
        QCOMPARE(row(f, 2), (QStringList{u"咖啡"_s, u"12.00"_s, u"1.00"_s, u"12.00"_s}));
        QCOMPARE(f.totalEdit()->text(), u"48.00"_s);
        QVERIFY(f.desktop.errors.isEmpty());
    }

    void addWithAnEmptyBoxDoesNothing_data()
    {
        // ControlOf is used because the rows mix a combo box with line edits, whose accessors have
        // different types.
        QTest::addColumn<ControlOf>("emptyBox");
        QTest::addRow("product") << ControlOf(&WindowControls::productBox);
        QTest::addRow("unit price") << ControlOf(&WindowControls::unitPriceEdit);
        QTest::addRow("quantity") << ControlOf(&WindowControls::quantityEdit);
        QTest::addRow("amount") << ControlOf(&WindowControls::amountEdit);
    }
    void addWithAnEmptyBoxDoesNothing()
    {
        QFETCH(ControlOf, emptyBox);
        WindowFixture f;
        f.open();
        f.productBox()->setEditText(u"X"_s);
        f.unitPriceEdit()->setText(u"2"_s);
        f.quantityEdit()->setText(u"3"_s);
        f.amountEdit()->setText(u"6"_s);
        // The combo box has its text emptied through setEditText, since QComboBox::clear() would
        // remove its list entries too.
        if (auto *combo = qobject_cast<QComboBox *>(emptyBox(f)))
            combo->setEditText(QString());
        else
            qobject_cast<QLineEdit *>(emptyBox(f))->clear();
        f.addButton()->click();
        QCOMPARE(row(f, 1), QStringList(4));
        QCOMPARE(f.totalEdit()->text(), QString());
        QCOMPARE(f.window->catalogue().size(), 0);
        QVERIFY(f.desktop.infos.isEmpty());
        QVERIFY(f.desktop.errors.isEmpty());
    }

    // The grid takes five lines. The sixth is answered with an information box, not an error, and
    // must leave no trace: the total, the last row, the catalogue and the product list stay as
    // they were.
    void sixthAddIsRefused()
    {
        WindowFixture f;
        f.open();
        for (int i = 1; i <= 5; ++i)
            add(f, u"P%1"_s.arg(i), u"1"_s, u"1"_s);
        QCOMPARE(f.totalEdit()->text(), u"5.00"_s);
        add(f, u"P6"_s, u"1"_s, u"1"_s);
        QCOMPARE(f.desktop.infos, QStringList{u"数量超过最大量"_s});
        QCOMPARE(f.totalEdit()->text(), u"5.00"_s);
        QCOMPARE(row(f, 5), (QStringList{u"P5"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s}));
        QCOMPARE(f.window->catalogue().size(), 5);
        QVERIFY(!productList(f).contains(u"P6"_s));
    }

    // A line in the grid keeps the price it was sold at, while the catalogue holds one entry per
    // name and takes over the newer price.
    void sameProductTwiceAtTwoPrices()
    {
        WindowFixture f;
        f.open();
        add(f, u"糖"_s, u"2"_s, u"1"_s);
        add(f, u"糖"_s, u"3"_s, u"1"_s);
        QCOMPARE(row(f, 1)[1], u"2.00"_s);
        QCOMPARE(row(f, 2)[1], u"3.00"_s);
        QCOMPARE(productList(f), QStringList{u"糖"_s});
        QCOMPARE(f.window->catalogue().size(), 1);
        QCOMPARE(f.window->catalogue().price(u"糖"_s), 3.0);
        // Choosing it again brings back the latest price.
        f.productBox()->setEditText(QString());
        f.unitPriceEdit()->clear();
        typeInto(f.productBox(), u"糖"_s);
        QCOMPARE(f.unitPriceEdit()->text(), u"3.00"_s);
    }

    // AB is contained in ABC, so a search by part of a name would take it for known and either not
    // list it or change the price of ABC.
    void aNameInsideAListedNameIsRemembered()
    {
        WindowFixture f(catalogueFixture());
        f.open();
        add(f, u"AB"_s, u"7"_s, u"1"_s);
        QCOMPARE(productList(f), (QStringList{u"咖啡"_s, u"ABC"_s, u"Tea"_s, u"AB"_s}));
        QCOMPARE(f.window->catalogue().price(u"AB"_s), 7.0);
        QCOMPARE(f.window->catalogue().price(u"ABC"_s), 3.0);
        f.productBox()->setEditText(QString());
        f.unitPriceEdit()->clear();
        typeInto(f.productBox(), u"AB"_s);
        QCOMPARE(f.unitPriceEdit()->text(), u"7.00"_s);
    }

    // The total box itself holds the running sum: an add reads it and adds the line, 100 + 5.00 =
    // 105.00, rather than summing the grid.
    void totalTypedByHandIsCarriedOn()
    {
        WindowFixture f;
        f.open();
        typeInto(f.totalEdit(), u"100"_s);
        add(f, u"A"_s, u"5"_s, u"1"_s);
        QCOMPARE(f.totalEdit()->text(), u"105.00"_s);
    }

    // A failing box changes nothing at all: grid, total and catalogue stay as they were.
    void failedAddChangesNothing_data()
    {
        // A pointer to the accessor, so that the test can both call it on its own window and
        // compare it to tell which box is the bad one.
        QTest::addColumn<LineEditOf>("box");
        QTest::addColumn<QString>("text");
        QTest::addRow("total") << &WindowControls::totalEdit << u"abc"_s;
        QTest::addRow("amount") << &WindowControls::amountEdit << u"x1"_s;
        QTest::addRow("unit price") << &WindowControls::unitPriceEdit << u"p"_s;
        QTest::addRow("quantity") << &WindowControls::quantityEdit << u"q"_s;
    }
    void failedAddChangesNothing()
    {
        QFETCH(LineEditOf, box);
        QFETCH(QString, text);
        WindowFixture f;
        f.open();
        f.productBox()->setEditText(u"New"_s);
        f.unitPriceEdit()->setText(u"2"_s);
        f.quantityEdit()->setText(u"3"_s);
        f.amountEdit()->setText(u"6"_s);
        f.totalEdit()->setText(u"1.00"_s);
        (f.*box)()->setText(text);
        f.addButton()->click();
        QCOMPARE(f.desktop.errors,
                 QStringList{u"'%1' is not a valid floating point value."_s.arg(text)});
        QCOMPARE(row(f, 1), QStringList(4));
        // When the total is the bad box, its text stays for the cashier to correct; otherwise the
        // preset 1.00 must be untouched.
        QCOMPARE(f.totalEdit()->text(), box == &WindowControls::totalEdit ? text : u"1.00"_s);
        QCOMPARE(f.window->catalogue().size(), 0);
        QCOMPARE(productList(f), QStringList{});
        QCOMPARE((f.*box)()->text(), text);
        // The window goes on: fix the box and the add works.
        (f.*box)()->setText(box == &WindowControls::totalEdit ? u""_s : u"6"_s);
        // The repair above puts 6 into the price or quantity box, which would not match the amount
        // of 6, so both are set back to 2 x 3 = 6. A bad total is repaired by emptying it, which
        // an add accepts.
        if (box == &WindowControls::unitPriceEdit || box == &WindowControls::quantityEdit) {
            f.unitPriceEdit()->setText(u"2"_s);
            f.quantityEdit()->setText(u"3"_s);
        }
        f.addButton()->click();
        QCOMPARE(row(f, 1)[0], u"New"_s);
    }

    // A sale is goods going out: a line of no or negative goods or money is refused, naming the
    // box, and the sale stays as it was.
    void notPositiveLineIsRefused_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("error");
        QTest::addRow("negative quantity")
            << u"12"_s << u"-1"_s << u"The quantity must be more than 0.00."_s;
        QTest::addRow("zero quantity")
            << u"12"_s << u"0"_s << u"The quantity must be more than 0.00."_s;
        // The message names the amount because 1 x -12 = -12.00. With a quantity of 0 or -1 the
        // amount is not positive either, yet the quantity is named, so it is checked first.
        QTest::addRow("negative price")
            << u"-12"_s << u"1"_s << u"The amount must be more than 0.00."_s;
    }
    void notPositiveLineIsRefused()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, error);
        WindowFixture f;
        f.open();
        // A good line first, so that the refusal is checked against a sale in progress with a
        // total of 5.00, not an empty one.
        add(f, u"A"_s, u"5"_s, u"1"_s);
        add(f, u"Refund"_s, price, quantity);
        QCOMPARE(f.desktop.errors, QStringList{error});
        QCOMPARE(row(f, 2), QStringList(4));
        QCOMPARE(f.totalEdit()->text(), u"5.00"_s);
    }

    // Clearing empties the goods cells and the total but keeps the row numbers, the header, the
    // catalogue and the product in its box. The next add starts again at row 1.
    void clearEmptiesGoodsAndTotal()
    {
        WindowFixture f;
        f.open();
        add(f, u"A"_s, u"1"_s, u"2"_s);
        add(f, u"B"_s, u"3"_s, u"1"_s);
        QTest::mouseClick(f.clearButton(), Qt::LeftButton);
        auto *grid = f.goodsGrid();
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(row(f, r), QStringList(4));
            QCOMPARE(grid->cell(0, r), QString::number(r));
        }
        QCOMPARE(grid->cell(1, 0), u"品名"_s);
        QCOMPARE(f.totalEdit()->text(), QString());
        QCOMPARE(f.window->catalogue().size(), 2); // products stay remembered
        QCOMPARE(f.productBox()->currentText(), u"B"_s);
        add(f, u"C"_s, u"1"_s, u"1"_s);
        QCOMPARE(row(f, 1)[0], u"C"_s);
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestGoodsEntryWindow)
#include "tst_goodsentry_window.moc"
