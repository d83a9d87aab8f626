// The product box's search as Chinese cashiers type: the start of a name, or the pinyin
// initials of its characters, from ICU's Han-Latin transliteration.

#include "entry/ProductSearch.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a list in the given order with repeats kept, which the find table needs because 咖啡 is in
// it twice. The price is the same throughout, as no check looks at it.
Products catalogue(const QStringList &names)
{
    Products products;
    for (const QString &name : names)
        products.append(Product{name, 1.0});
    return products;
}

} // namespace

class TestProductSearch : public QObject
{
    Q_OBJECT

private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::addRow("咖啡") << u"咖啡"_s << u"kf"_s;
        QTest::addRow("农夫山泉") << u"农夫山泉"_s << u"nfsq"_s;
        // Latin letters stay in the initials in lower case, in their place: Cola gives cola, 可乐
        // gives kl.
        QTest::addRow("Latin and Han") << u"Cola可乐"_s << u"colakl"_s;
        // Digits stay too, while the blank and the full-width brackets drop out: kqs, 550ml, d.
        QTest::addRow("digits and punctuation") << u"矿泉水 550ml（大）"_s << u"kqs550mld"_s;
        QTest::addRow("empty") << QString() << QString();
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitials(name), initials);
    }

    void find_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("byInitials");
        // The initials only need to begin with the typed text: kf, kfd and kfc match, kbqn does
        // not. 咖啡 is listed twice but found once.
        QTest::addRow("initials") << u"kf"_s << QStringList{u"咖啡"_s, u"咖啡豆"_s, u"开封菜"_s}
                                  << true;
        QTest::addRow("initials in capitals") << u"KL"_s << QStringList{u"可乐"_s} << true;
        QTest::addRow("start of a name") << u"咖"_s << QStringList{u"咖啡"_s, u"咖啡豆"_s} << false;
        // A new name that starts a listed one is not taken for it.
        QTest::addRow("a new name") << u"AB"_s << QStringList{u"ABC"_s} << false;
        // Names match without regard to case, and byInitials is false although the initials abc
        // would match too.
        QTest::addRow("letter case") << u"ab"_s << QStringList{u"ABC"_s} << false;
        // A name typed in full is not offered back; only the longer name containing it remains.
        QTest::addRow("a name itself") << u"咖啡"_s << QStringList{u"咖啡豆"_s} << false;
        // A match need not be at the start of the name.
        QTest::addRow("inside a name") << u"啡豆"_s << QStringList{u"咖啡豆"_s} << false;
        QTest::addRow("nothing") << u"xyz"_s << QStringList() << false;
        // Empty text finds nothing, although every name starts with it.
        QTest::addRow("empty") << QString() << QStringList() << false;
    }
    void find()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(bool, byInitials);
        const Products products = catalogue(
            {u"咖啡"_s, u"可乐"_s, u"咖啡豆"_s, u"ABC"_s, u"开封菜"_s, u"咖啡"_s, u"卡布奇诺"_s});
        ProductSearch search;
        const ProductSearch::Found result = search.find(products, typed);
        QCOMPARE(result.names, found);
        QCOMPARE(result.byInitials, byInitials);
    }

    // All 20 names have initials starting with c, so only the limit passed as the third argument
    // can bring the result down to 8.
    void atMostTheLimit()
    {
        QStringList names;
        for (int i = 0; i < 20; ++i)
            names.append(u"茶%1"_s.arg(i));
        ProductSearch search;
        QCOMPARE(search.find(catalogue(names), u"c"_s, 8).names.size(), 8);
    }
};

QTEST_GUILESS_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
