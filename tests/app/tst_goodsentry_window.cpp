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
        return u"[sp]\n0=咖啡|12\n1=ABC|3\n2=Tea|2.5\n"_s.toUtf8();
    }

    static QStringList row(const WindowFixture &f, int r)
    {
        auto *grid = f.child<GoodsGrid>("AdvStringGrid1");
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << grid->cell(c, r);
        return cells;
    }

    static QStringList productList(const WindowFixture &f)
    {
        QStringList items;
        for (int i = 0; i < f.combo("ComboBox1")->count(); ++i)
            items << f.combo("ComboBox1")->itemText(i);
        return items;
    }

    static void add(WindowFixture &f, const QString &name, const QString &price,
                    const QString &quantity)
    {
        f.combo("ComboBox1")->setEditText(QString());
        typeInto(f.combo("ComboBox1"), name);
        f.edit("Edit1")->clear();
        typeInto(f.edit("Edit1"), price);
        typeInto(f.edit("Edit2"), quantity);
        QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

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
        f.edit("Edit3")->setText(u"old"_s);
        typeInto(f.edit("Edit1"), price);
        typeInto(f.edit("Edit2"), quantity);
        QCOMPARE(f.edit("Edit3")->text(), amount);
        QVERIFY(f.desktop.errors.isEmpty());
    }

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
        f.edit("Edit2")->setText(u"old"_s);
        typeInto(f.edit("Edit1"), price);
        typeInto(f.edit("Edit3"), amount);
        QCOMPARE(f.edit("Edit2")->text(), quantity);
        QVERIFY(f.desktop.errors.isEmpty());
    }

    void deletingTheQuantityKeepsTheAmount()
    {
        WindowFixture f;
        f.open();
        typeInto(f.edit("Edit1"), u"2"_s);
        typeInto(f.edit("Edit2"), u"3"_s);
        QCOMPARE(f.edit("Edit3")->text(), u"6.00"_s);
        eraseAll(f.edit("Edit2"));
        QCOMPARE(f.edit("Edit2")->text(), QString());
        QCOMPARE(f.edit("Edit3")->text(), u"6.00"_s);
    }

    void programWritesStartNoComputation()
    {
        WindowFixture f;
        f.open();
        typeInto(f.edit("Edit1"), u"2"_s);
        f.edit("Edit2")->setText(u"3"_s); // focus is elsewhere
        QCOMPARE(f.edit("Edit3")->text(), QString());
        f.edit("Edit3")->setText(u"10"_s);
        QCOMPARE(f.edit("Edit2")->text(), u"3"_s);
    }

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
        f.edit("Edit1")->setText(u"old"_s);
        typeInto(f.combo("ComboBox1"), typed);
        QCOMPARE(f.edit("Edit1")->text(), price);
    }

    void pickingAProductKeepsTheAmount()
    {
        WindowFixture f(catalogueFixture());
        f.open();
        typeInto(f.edit("Edit1"), u"1"_s);
        typeInto(f.edit("Edit2"), u"2"_s);
        QCOMPARE(f.edit("Edit3")->text(), u"2.00"_s);
        f.combo("ComboBox1")->setCurrentIndex(0); // picked from the list
        QCOMPARE(f.combo("ComboBox1")->currentText(), u"咖啡"_s);
        QCOMPARE(f.edit("Edit1")->text(), u"12.00"_s);
        QCOMPARE(f.edit("Edit3")->text(), u"2.00"_s);
    }

    void addPutsTheLineIntoTheFirstFreeRow()
    {
        WindowFixture f(catalogueFixture());
        f.open();
        typeInto(f.combo("ComboBox1"), u"咖啡"_s);
        typeInto(f.edit("Edit2"), u"3"_s);
        QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
        QCOMPARE(row(f, 1), (QStringList{u"咖啡"_s, u"12.00"_s, u"3.00"_s, u"36.00"_s}));
        QCOMPARE(f.edit("Edit4")->text(), u"36.00"_s);
        QCOMPARE(f.edit("Edit2")->text(), QString());
        QCOMPARE(f.edit("Edit3")->text(), QString());
        QCOMPARE(f.combo("ComboBox1")->currentText(), u"咖啡"_s);
        QCOMPARE(f.edit("Edit1")->text(), u"12.00"_s);
        // The same product again needs only a new quantity.
        typeInto(f.edit("Edit2"), u"1"_s);
        QTest::mouseClick(f.child<QPushButton>("Button1"), Qt::LeftButton);
        QCOMPARE(row(f, 2), (QStringList{u"咖啡"_s, u"12.00"_s, u"1.00"_s, u"12.00"_s}));
        QCOMPARE(f.edit("Edit4")->text(), u"48.00"_s);
        QVERIFY(f.desktop.errors.isEmpty());
    }

    void addWithAnEmptyBoxDoesNothing_data()
    {
        QTest::addColumn<QString>("emptyBox");
        QTest::addRow("product") << "ComboBox1";
        QTest::addRow("unit price") << "Edit1";
        QTest::addRow("quantity") << "Edit2";
        QTest::addRow("amount") << "Edit3";
    }
    void addWithAnEmptyBoxDoesNothing()
    {
        QFETCH(QString, emptyBox);
        WindowFixture f;
        f.open();
        f.combo("ComboBox1")->setEditText(u"X"_s);
        f.edit("Edit1")->setText(u"2"_s);
        f.edit("Edit2")->setText(u"3"_s);
        f.edit("Edit3")->setText(u"6"_s);
        if (emptyBox == u"ComboBox1")
            f.combo("ComboBox1")->setEditText(QString());
        else
            f.edit(emptyBox.toLatin1())->clear();
        f.child<QPushButton>("Button1")->click();
        QCOMPARE(row(f, 1), QStringList(4));
        QCOMPARE(f.edit("Edit4")->text(), QString());
        QCOMPARE(f.window->catalogue().size(), 0);
        QVERIFY(f.desktop.infos.isEmpty());
        QVERIFY(f.desktop.errors.isEmpty());
    }

    void sixthAddIsRefused()
    {
        WindowFixture f;
        f.open();
        for (int i = 1; i <= 5; ++i)
            add(f, u"P%1"_s.arg(i), u"1"_s, u"1"_s);
        QCOMPARE(f.edit("Edit4")->text(), u"5.00"_s);
        add(f, u"P6"_s, u"1"_s, u"1"_s);
        QCOMPARE(f.desktop.infos, QStringList{u"数量超过最大量"_s});
        QCOMPARE(f.edit("Edit4")->text(), u"5.00"_s);
        QCOMPARE(row(f, 5), (QStringList{u"P5"_s, u"1.00"_s, u"1.00"_s, u"1.00"_s}));
        QCOMPARE(f.window->catalogue().size(), 5);
        QVERIFY(!productList(f).contains(u"P6"_s));
    }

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
        f.combo("ComboBox1")->setEditText(QString());
        f.edit("Edit1")->clear();
        typeInto(f.combo("ComboBox1"), u"糖"_s);
        QCOMPARE(f.edit("Edit1")->text(), u"3.00"_s);
    }

    void aNameInsideAListedNameIsRemembered()
    {
        WindowFixture f(catalogueFixture());
        f.open();
        add(f, u"AB"_s, u"7"_s, u"1"_s);
        QCOMPARE(productList(f), (QStringList{u"咖啡"_s, u"ABC"_s, u"Tea"_s, u"AB"_s}));
        QCOMPARE(f.window->catalogue().price(u"AB"_s), 7.0);
        QCOMPARE(f.window->catalogue().price(u"ABC"_s), 3.0);
        f.combo("ComboBox1")->setEditText(QString());
        f.edit("Edit1")->clear();
        typeInto(f.combo("ComboBox1"), u"AB"_s);
        QCOMPARE(f.edit("Edit1")->text(), u"7.00"_s);
    }

    void totalTypedByHandIsCarriedOn()
    {
        WindowFixture f;
        f.open();
        typeInto(f.edit("Edit4"), u"100"_s);
        add(f, u"A"_s, u"5"_s, u"1"_s);
        QCOMPARE(f.edit("Edit4")->text(), u"105.00"_s);
    }

    // A failing box changes nothing at all: grid, total and catalogue stay as they were.
    void failedAddChangesNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addRow("total") << "Edit4"
                               << "abc";
        QTest::addRow("amount") << "Edit3"
                                << "x1";
        QTest::addRow("unit price") << "Edit1"
                                    << "p";
        QTest::addRow("quantity") << "Edit2"
                                  << "q";
    }
    void failedAddChangesNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        WindowFixture f;
        f.open();
        f.combo("ComboBox1")->setEditText(u"New"_s);
        f.edit("Edit1")->setText(u"2"_s);
        f.edit("Edit2")->setText(u"3"_s);
        f.edit("Edit3")->setText(u"6"_s);
        f.edit("Edit4")->setText(u"1.00"_s);
        f.edit(box.toLatin1())->setText(text);
        f.child<QPushButton>("Button1")->click();
        QCOMPARE(f.desktop.errors,
                 QStringList{u"'%1' is not a valid floating point value."_s.arg(text)});
        QCOMPARE(row(f, 1), QStringList(4));
        QCOMPARE(f.edit("Edit4")->text(), box == u"Edit4" ? text : u"1.00"_s);
        QCOMPARE(f.window->catalogue().size(), 0);
        QCOMPARE(productList(f), QStringList{});
        QCOMPARE(f.edit(box.toLatin1())->text(), text);
        // The window goes on: fix the box and the add works.
        f.edit(box.toLatin1())->setText(box == u"Edit4" ? u""_s : u"6"_s);
        if (box == u"Edit1" || box == u"Edit2") {
            f.edit("Edit1")->setText(u"2"_s);
            f.edit("Edit2")->setText(u"3"_s);
        }
        f.child<QPushButton>("Button1")->click();
        QCOMPARE(row(f, 1)[0], u"New"_s);
    }

    void clearEmptiesGoodsAndTotal()
    {
        WindowFixture f;
        f.open();
        add(f, u"A"_s, u"1"_s, u"2"_s);
        add(f, u"B"_s, u"3"_s, u"1"_s);
        QTest::mouseClick(f.child<QPushButton>("Button3"), Qt::LeftButton);
        auto *grid = f.child<GoodsGrid>("AdvStringGrid1");
        for (int r = 1; r <= 5; ++r) {
            QCOMPARE(row(f, r), QStringList(4));
            QCOMPARE(grid->cell(0, r), QString::number(r));
        }
        QCOMPARE(grid->cell(1, 0), u"品名"_s);
        QCOMPARE(f.edit("Edit4")->text(), QString());
        QCOMPARE(f.window->catalogue().size(), 2); // products stay remembered
        QCOMPARE(f.combo("ComboBox1")->currentText(), u"B"_s);
        add(f, u"C"_s, u"1"_s, u"1"_s);
        QCOMPARE(row(f, 1)[0], u"C"_s);
    }
};

QTEST_MAIN(TestGoodsEntryWindow)
#include "tst_goodsentry_window.moc"
