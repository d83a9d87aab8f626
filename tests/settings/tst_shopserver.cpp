// The shop server's settings: the [shop] keys.
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "settings/ShopServer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Writes small ini texts to a temporary file, loads them and checks both what the program gets and
// what a save puts back. One test goes through a SettingsStore and compares its shopServer() after
// a load and again after a save and a second load. The other calls LoadSettingsFile and
// SaveSettingsFile directly, comparing the returned problems and the saved bytes. Both take their
// rows from the slot of the same name ending in _data, so ShopServerSetup is declared a metatype
// to travel in a column.
Q_DECLARE_METATYPE(ShopServerSetup)

class TestShopServer : public QObject
{
    Q_OBJECT

private slots:
    // The keys survive a save and a load; a till number out of range reads as none, and is
    // kept in the file as written (fileKeeps).
    void settingsKeys_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<ShopServerSetup>("setup");
        QTest::addRow("missing") << QByteArray() << ShopServerSetup{};
        // The server value holds = signs of its own: only the first one on the line parts key from
        // value.
        QTest::addRow("till 2") << QByteArray(
            "[shop]\nserver=host=192.0.2.10 dbname=shop\ntill=2\n")
                                << ShopServerSetup{u"host=192.0.2.10 dbname=shop"_s, 2};
        // 1000 is one past the highest till, 999. The till reads as 0, while the server is still
        // taken.
        QTest::addRow("till 1000")
            << QByteArray("[shop]\nserver=host=h\ntill=1000\n") << ShopServerSetup{u"host=h"_s, 0};
        QTest::addRow("till -1") << QByteArray("[shop]\nserver=host=h\ntill=-1\n")
                                 << ShopServerSetup{u"host=h"_s, 0};
    }
    void settingsKeys()
    {
        QFETCH(QByteArray, ini);
        QFETCH(ShopServerSetup, setup);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"printerset.ini"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        // Reading and saving use the same path, so the second load below reads what save() wrote.
        SettingsStore store({path, path});
        Settings s;
        store.load(s);
        QCOMPARE(store.shopServer(), setup);
        // Both parts are needed: with "till 1000" the server is host=h but the till is 0, so
        // enabled() must be false.
        QCOMPARE(store.shopServer().enabled(), !setup.server.isEmpty() && setup.till != 0);
        store.save(s);
        Settings again;
        store.load(again);
        QCOMPARE(store.shopServer(), setup);
    }

    // What the program cannot use is said once at the load, with what to do, and the file
    // keeps what someone meant, but for a password, which the next save leaves out.
    void saysAndKeeps_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QByteArray>("saved");
        QTest::addRow("till 1000") << QByteArray("[shop]\nserver=host=h\ntill=1000\n")
                                   << u"The till number in the settings, 1000, is no till number "
                                      u"(1 to 999): nothing is sent to the shop server until it "
                                      u"is mended."_s
                                   << QByteArray("till=1000");
        QTest::addRow("till abc") << QByteArray("[shop]\nserver=host=h\ntill=abc\n")
                                  << u"The till number in the settings, abc, is no till number "
                                     u"(1 to 999): nothing is sent to the shop server until it "
                                     u"is mended."_s
                                  << QByteArray("till=abc");
        // The quoted password contains a space, so removal has to run to the closing quote.
        // Stopping at the space would leave cret' between host=h and dbname=shop, and the expected
        // text would not be found.
        QTest::addRow("password")
            << QByteArray("[shop]\nserver=host=h password='s3 cret' dbname=shop\ntill=2\n")
            << u"The shop server's password is taken out of printerset.ini, where anyone at the "
               u"till can read it, at the next save. Put it in ~/.pgpass, the password file "
               u"PostgreSQL reads."_s
            << QByteArray("server=host=h dbname=shop");
    }
    void saysAndKeeps()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, problem);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"printerset.ini"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        file.close();
        Settings s;
        // The whole list is compared, so a second message fails the row as well.
        QCOMPARE(LoadSettingsFile(path, s), QStringList{problem});
        QVERIFY(!s.shopServer.server.contains(u"s3"_s));
        SaveSettingsFile(path, s);
        // The same QFile can be opened again because it was closed before the load.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY2(written.contains(saved), written.constData());
        QVERIFY2(!written.contains("s3"), written.constData());
    }
};

QTEST_GUILESS_MAIN(TestShopServer)
#include "tst_shopserver.moc"
