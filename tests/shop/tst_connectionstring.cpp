// The shop server's connection string, read as libpq reads it, a password never kept.
#include "shop/ConnectionString.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Keywords = QMap<QString, QString>;
// The alias keeps the comma of QMap<QString, QString> out of the macro, which would otherwise take
// it for two arguments.
Q_DECLARE_METATYPE(Keywords)
Q_DECLARE_METATYPE(std::optional<Keywords>)

class TestConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void connectionString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Keywords>>("keywords");
        QTest::addRow("usual") << u"host=192.0.2.10 port=5432 dbname=shop user=till"_s
                               << std::optional<Keywords>(Keywords{{u"host"_s, u"192.0.2.10"_s},
                                                                   {u"port"_s, u"5432"_s},
                                                                   {u"dbname"_s, u"shop"_s},
                                                                   {u"user"_s, u"till"_s}});
        // Empty text is valid and gives an empty map, unlike the malformed rows below, which give
        // no map at all.
        QTest::addRow("empty") << QString() << std::optional<Keywords>(Keywords{});
        QTest::addRow("spaces around =")
            << u"  host = h   dbname= d "_s
            << std::optional<Keywords>(Keywords{{u"host"_s, u"h"_s}, {u"dbname"_s, u"d"_s}});
        QTest::addRow("quoted with a space and escapes")
            << uR"(dbname='my shop' user='o\'brien' sslrootcert='C:\\ca.pem')"_s
            << std::optional<Keywords>(Keywords{{u"dbname"_s, u"my shop"_s},
                                                {u"user"_s, u"o'brien"_s},
                                                {u"sslrootcert"_s, uR"(C:\ca.pem)"_s}});
        // The keyword stays in the map with an empty value; it is not treated as missing.
        QTest::addRow("empty quoted value")
            << u"host='' dbname=d"_s
            << std::optional<Keywords>(Keywords{{u"host"_s, QString()}, {u"dbname"_s, u"d"_s}});
        QTest::addRow("Chinese database name")
            << u"dbname=门店"_s << std::optional<Keywords>(Keywords{{u"dbname"_s, u"门店"_s}});
        // From here on the expected optional is empty: one malformed part refuses the whole text,
        // with no partial map.
        QTest::addRow("keyword without =") << u"host"_s << std::optional<Keywords>();
        QTest::addRow("unclosed quote") << u"dbname='shop"_s << std::optional<Keywords>();
        QTest::addRow("= without keyword") << u"=shop"_s << std::optional<Keywords>();
        QTest::addRow("a URI") << u"postgresql://till@192.0.2.10/shop"_s
                               << std::optional<Keywords>();
    }
    void connectionString()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Keywords>, keywords);
        QCOMPARE(ParseConnectionString(text), keywords);
    }

    // A password in the settings file is never passed on: libpq takes it from ~/.pgpass.
    void passwordIsDropped()
    {
        const auto parsed = ParseConnectionString(u"host=h password='s3cret' user=till"_s);
        // QVERIFY leaves the test on failure, so *parsed below is not reached without a value.
        QVERIFY(parsed);
        bool dropped = false;
        const Keywords kept = WithoutPassword(*parsed, &dropped);
        QVERIFY(dropped);
        QCOMPARE(kept, (Keywords{{u"host"_s, u"h"_s}, {u"user"_s, u"till"_s}}));
        // dropped is still true from the first call, so this passes only if WithoutPassword also
        // writes false when there is no password to remove.
        WithoutPassword(kept, &dropped);
        QVERIFY(!dropped);
    }
};

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
