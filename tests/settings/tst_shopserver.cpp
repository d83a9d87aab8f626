// The shop server's settings: the [shop] keys.
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "settings/ShopServer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ShopServerSetup)

class TestShopServer : public QObject
{
    Q_OBJECT

private slots:
    // The keys survive a save and a load; a till number out of range reads as none.
    void settingsKeys_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<ShopServerSetup>("setup");
        QTest::addRow("missing") << QByteArray() << ShopServerSetup{};
        QTest::addRow("till 2") << QByteArray(
            "[shop]\nserver=host=192.0.2.10 dbname=shop\ntill=2\n")
                                << ShopServerSetup{u"host=192.0.2.10 dbname=shop"_s, 2};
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
        SettingsStore store({path, path});
        Settings s;
        store.load(s);
        QCOMPARE(store.shopServer(), setup);
        QCOMPARE(store.shopServer().enabled(), !setup.server.isEmpty() && setup.till != 0);
        store.save(s);
        Settings again;
        store.load(again);
        QCOMPARE(store.shopServer(), setup);
    }
};

QTEST_GUILESS_MAIN(TestShopServer)
#include "tst_shopserver.moc"
