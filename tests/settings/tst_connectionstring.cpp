// The shop server's connection string, read as libpq reads it, a password never kept.
#include "settings/ConnectionString.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Keywords = QMap<QString, QString>;
// The macro needs the alias: the comma in QMap<QString, QString> would split the type into two
// macro arguments.
Q_DECLARE_METATYPE(Keywords)
Q_DECLARE_METATYPE(std::optional<Keywords>)

class TestConnectionString : public QObject
{
    Q_OBJECT

private slots:
    // A text that cannot be read gives an empty optional, which is different from a map without
    // entries. The cells spell out std::optional<Keywords> because QtTest wants the column's exact
    // type.
    void connectionString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Keywords>>("keywords");
        QTest::addRow("usual") << u"host=192.0.2.10 port=5432 dbname=shop user=till"_s
                               << std::optional<Keywords>(Keywords{{u"host"_s, u"192.0.2.10"_s},
                                                                   {u"port"_s, u"5432"_s},
                                                                   {u"dbname"_s, u"shop"_s},
                                                                   {u"user"_s, u"till"_s}});
        // An empty text is valid and simply sets nothing, so it gives an empty map and not a
        // failure.
        QTest::addRow("empty") << QString() << std::optional<Keywords>(Keywords{});
        QTest::addRow("spaces around =")
            << u"  host = h   dbname= d "_s
            << std::optional<Keywords>(Keywords{{u"host"_s, u"h"_s}, {u"dbname"_s, u"d"_s}});
        QTest::addRow("quoted with a space and escapes")
            << uR"(dbname='my shop' user='o\'brien' sslrootcert='C:\\ca.pem')"_s
            << std::optional<Keywords>(Keywords{{u"dbname"_s, u"my shop"_s},
                                                {u"user"_s, u"o'brien"_s},
                                                {u"sslrootcert"_s, uR"(C:\ca.pem)"_s}});
        // The keyword stays in the map with an empty value. Leaving it out would hide that it was
        // written.
        QTest::addRow("empty quoted value")
            << u"host='' dbname=d"_s
            << std::optional<Keywords>(Keywords{{u"host"_s, QString()}, {u"dbname"_s, u"d"_s}});
        QTest::addRow("Chinese database name")
            << u"dbname=门店"_s << std::optional<Keywords>(Keywords{{u"dbname"_s, u"门店"_s}});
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
        // QVERIFY leaves the test when it fails, so the optional is dereferenced below only if it
        // holds a value.
        QVERIFY(parsed);
        bool dropped = false;
        const Keywords kept = WithoutPassword(*parsed, &dropped);
        QVERIFY(dropped);
        QCOMPARE(kept, (Keywords{{u"host"_s, u"h"_s}, {u"user"_s, u"till"_s}}));
        // The flag is still true from the first call, so this also shows that it is set back to
        // false when there is no password to drop.
        WithoutPassword(kept, &dropped);
        QVERIFY(!dropped);
    }

    // What libpq refuses for good is said before anything is tried, with what to write.
    void problems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addRow("usual") << u"host=192.0.2.10 port=5432 dbname=shop user=till1"_s
                               << QString();
        QTest::addRow("options libpq knows")
            << u"host=h sslmode=verify-full sslrootcert=/etc/x.crt connect_timeout=3"_s
            << QString();
        // This address contains an equals sign, so it could pass for a keyword and a value. The
        // message must still say that it is an address.
        QTest::addRow("a URI") << u"postgresql://till@192.0.2.10/shop?sslmode=disable"_s
                               << u"The shop server in the settings is written as an address"_s;
        QTest::addRow("capital keyword")
            << u"HOST=192.0.2.10 dbname=shop"_s << u"The shop server in the settings has HOST=,"_s;
        QTest::addRow("port abc") << u"host=h port=abc"_s
                                  << u"The shop server in the settings has port=abc,"_s;
        QTest::addRow("port 0") << u"host=h port=0"_s
                                << u"The shop server in the settings has port=0,"_s;
        // The message gives the length in place of the value, which keeps it short enough for the
        // size check in the test.
        QTest::addRow("100 kB application name")
            << u"host=h application_name="_s + QString(100'000, u'x')
            << u"The shop server in the settings has a application_name of 100000 characters"_s;
        QTest::addRow("unclosed quote")
            << u"host='h"_s << u"The shop server in the settings is no connection"_s;
    }
    void problems()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        const QString problem = ConnectionStringProblem(text);
        // An empty start means that no problem is expected. It needs its own check because each
        // string starts with the empty string, so startsWith alone would accept any message.
        QVERIFY2(start.isEmpty() ? problem.isEmpty() : problem.startsWith(start),
                 qPrintable(problem));
        QVERIFY(problem.size() < 400);
    }

    // The password leaves the text; the rest stays as written.
    void passwordLeavesTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addRow("middle") << u"host=h password=x dbname=d"_s << u"host=h dbname=d"_s;
        // The escaped quote does not end the value. Stopping there would leave the tail of the
        // password in the text. The space before the keyword goes too.
        QTest::addRow("quoted, last")
            << uR"(host='my host' password='a b\' c')"_s << u"host='my host'"_s;
        // Both passwords have to go, also the one with spaces around its equals sign; removing
        // just the first would leave one behind.
        QTest::addRow("first, twice") << u"password=a host=h password = b"_s << u"host=h"_s;
        // The double space and the order survive, so the text cannot be rebuilt from the parsed
        // map: a QMap sorts its keys and would put dbname before host.
        QTest::addRow("none") << u"host=h  dbname=d"_s << u"host=h  dbname=d"_s;
    }
    void passwordLeavesTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(WithoutPasswordText(text), kept);
    }
};

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
