// The shop server's roles: the owner's tables and functions, which a till's login reads and
// writes only through the owner's functions, for its own till alone. What a till's password
// opens must not rewrite the shop's history, nor another till's.

#include "journal/JournalFixtures.h"
#include "common/ShopServerFixture.h"

#include "journal/Journal.h"
#include "shop/ShopDatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace JournalFixtures;

namespace {

const QDateTime Morning(QDate(2026, 12, 16), QTime(9, 0));

// A till with two receipts on the server.
struct SyncedTill
{
    explicit SyncedTill(int number)
        : number(number)
        , journal(folder.filePath(u"receipts.db"_s))
    {
        Record(journal, ShopReceipt(Morning, u"张三"_s));
        Record(journal, ShopReceipt(Morning.addSecs(60), u"李四"_s));
        ShopDatabase shop(ShopServerFixture::Keywords(number), number);
        shop.checkSchema();
        shop.registerTill(journal.journalId());
        shop.push(journal, 100);
    }

    int number;
    QTemporaryDir folder;
    Journal journal;
};

} // namespace

class TestShopRoles : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShopServerFixture::Connection> m_owner;

    // Every row the server holds, to show that nothing changed.
    QStringList everything()
    {
        QStringList rows;
        for (const char *table : {"tills", "receipts", "goods_lines", "reprints", "chain"})
            rows += m_owner->rows(
                u"SELECT t::text FROM %1 AS t ORDER BY t::text"_s.arg(QLatin1StringView(table)));
        rows += m_owner->rows(u"SELECT tgenabled FROM pg_trigger WHERE tgname = 'chain_arrives'"_s);
        rows += m_owner->rows(u"SELECT p.proname, md5(p.prosrc), r.rolname FROM pg_proc AS p "
                              u"JOIN pg_roles AS r ON r.oid = p.proowner "
                              u"WHERE p.proname LIKE 'xp\\_%' ORDER BY 1"_s);
        return rows;
    }

private slots:
    void initTestCase()
    {
        if (const QString missing = ShopServerFixture::Ready(); !missing.isEmpty())
            QFAIL(qPrintable(missing));
    }

    void init()
    {
        QString error;
        m_owner = ShopServerFixture::Emptied(&error);
        QVERIFY2(m_owner, qPrintable(error));
    }

    void cleanup() { m_owner.reset(); }

    // Whatever till 1's login tries on its own rows or till 2's, the server stays as it was,
    // and its check still finds every record intact.
    void aTillChangesNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addRow("change a total") << u"UPDATE receipts SET total = '0.01' WHERE till = 1"_s;
        QTest::addRow("change another till's")
            << u"UPDATE receipts SET total = '0.01' WHERE till = 2"_s;
        QTest::addRow("delete a receipt") << u"DELETE FROM receipts WHERE till = 1"_s;
        QTest::addRow("delete a goods line") << u"DELETE FROM goods_lines WHERE till = 1"_s;
        QTest::addRow("delete the chain") << u"DELETE FROM chain WHERE till = 1"_s;
        QTest::addRow("empty the chain") << u"TRUNCATE chain"_s;
        QTest::addRow("move the head back") << u"UPDATE tills SET head_seq = 1"_s;
        QTest::addRow("take another till's number")
            << u"UPDATE tills SET login = 'till1' WHERE till = 2"_s;
        QTest::addRow("insert a receipt")
            << u"INSERT INTO receipts SELECT 1, 99, day, \"time\", queue, \"operator\", "
               u"merchant, total, total_fen, line_count, printed_text, job_title, state, "
               u"job_id FROM receipts WHERE till = 1 AND number = 1"_s;
        QTest::addRow("disable the trigger")
            << u"ALTER TABLE chain DISABLE TRIGGER chain_arrives"_s;
        QTest::addRow("drop the trigger") << u"DROP TRIGGER chain_arrives ON chain"_s;
        QTest::addRow("replace the check")
            << u"CREATE OR REPLACE FUNCTION xp_check_till(p_till integer, OUT what text, "
               u"OUT record bigint) LANGUAGE sql AS $$ SELECT NULL::text, NULL::bigint $$"_s;
        QTest::addRow("replace the piecewise check")
            << u"CREATE OR REPLACE FUNCTION xp_check_records(p_till integer, p_from bigint, "
               u"p_to bigint, OUT what text, OUT record bigint) LANGUAGE sql AS "
               u"$$ SELECT NULL::text, NULL::bigint $$"_s;
        QTest::addRow("replace a form")
            << u"CREATE OR REPLACE FUNCTION xp_text(t text) RETURNS bytea LANGUAGE sql "
               u"AS $$ SELECT ''::bytea $$"_s;
        QTest::addRow("take a function")
            << u"ALTER FUNCTION xp_check_till(integer) OWNER TO till1"_s;
        QTest::addRow("a table of its own") << u"CREATE TABLE public.tills2 (a int)"_s;
        QTest::addRow("a schema of its own") << u"CREATE SCHEMA mine"_s;
        QTest::addRow("free a number") << u"SELECT xp_free_till(2, '0 s')"_s;
        QTest::addRow("send as another till") << u"SELECT xp_push(2, '[]', '[]', '[]', '[]')"_s;
        QTest::addRow("a goods line without its receipt")
            << u"SELECT xp_push(1, '[]', '[{\"receipt\": 99, \"position\": 0, \"product\": "
               u"\"x\", \"unit_price\": \"1\", \"quantity\": \"1\", \"amount\": \"1\"}]', "
               u"'[]', '[]', '[]', '[]')"_s;
        // Every record comes with the chain's event that records it: one without would count
        // in the shop's figures, seen only by the next check.
        QTest::addRow("a receipt without its event")
            << u"SELECT xp_push(1, '[{\"number\": 99, \"day\": \"2026-12-18\", \"time\": "
               u"\"10:00:00\", \"queue\": \"q\", \"operator\": \"\", \"merchant\": "
               u"\"\", \"total\": \"1.00\", \"total_fen\": 100, \"line_count\": 0, "
               u"\"printed_text\": \"\", \"job_title\": \"\", \"state\": "
               u"\"printed\", \"job_id\": 0}]', '[]', '[]', '[]', '[]', '[]')"_s;
        QTest::addRow("a payment without its event")
            << u"SELECT xp_push(1, '[]', '[]', '[]', '[{\"id\": 99, \"kind\": \"sale\", "
               u"\"receipt\": 1, \"day\": \"2026-12-18\", \"time\": \"10:00:00\", "
               u"\"operator\": \"\", \"method\": \"cash\", \"amount_fen\": 100, "
               u"\"tendered_fen\": 100, \"change_fen\": 0, \"copies\": 1, \"float_fen\": 0, "
               u"\"counted_fen\": 0, \"reason\": \"\", \"queue\": \"\", "
               u"\"printed_text\": \"\", \"job_title\": \"\", \"state\": \"printed\", "
               u"\"job_id\": 0}]', '[]', '[]')"_s;
        QTest::addRow("drop the tables") << u"DROP TABLE chain"_s;
    }
    void aTillChangesNothing()
    {
        QFETCH(QString, sql);
        SyncedTill one(1);
        SyncedTill two(2);
        const QStringList before = everything();
        QVERIFY(before.size() > 10);

        ShopServerFixture::Connection till(ShopServerFixture::Keywords(1));
        QVERIFY2(till.error().isEmpty(), qPrintable(till.error()));
        QVERIFY2(!till.exec(sql), "a till's login did it");
        QCOMPARE(everything(), before);
        // It reads every till's records, for the shop's view.
        QCOMPARE(till.rows(u"SELECT count(*) FROM receipts WHERE till = 2"_s), QStringList{u"2"_s});

        ShopDatabase shop(ShopServerFixture::Keywords(1), 1);
        QCOMPARE(shop.verify().value(), QStringList());
    }

    // Another till's head is not for a till to lock or move.
    void anotherTillsHeadIsNotOffered()
    {
        SyncedTill two(2);
        ShopServerFixture::Connection till(ShopServerFixture::Keywords(1));
        QCOMPARE(till.rows(u"SELECT head_seq FROM xp_lock_head(2)"_s), QStringList());
        ShopServerFixture::Connection own(ShopServerFixture::Keywords(2));
        QCOMPARE(own.rows(u"SELECT head_seq FROM xp_lock_head(2)"_s), QStringList{u"2"_s});
    }

    // The owner's check is the owner's: a change only the owner could make is still found.
    void theOwnersCheckFindsTheOwnersChange()
    {
        SyncedTill one(1);
        QVERIFY2(
            m_owner->exec(u"UPDATE receipts SET total_fen = 1 WHERE till = 1 AND number = 2"_s),
            qPrintable(m_owner->error()));
        ShopDatabase shop(ShopServerFixture::Keywords(1), 1);
        QCOMPARE(shop.verify().value(), QStringList{ShopErrors::RowChanged(1, u"receipt 2"_s)});
    }

    // A server without the owner's set-up, or of an older one, is the administrator's to mend:
    // a till says so and creates nothing.
    void aTillDoesNotSetUpTheServer()
    {
        QVERIFY(m_owner->reset());
        ShopDatabase shop(ShopServerFixture::Keywords(1), 1);
        try {
            shop.checkSchema();
            QFAIL("a server without tables was taken");
        } catch (const ShopRefused &refusal) {
            QCOMPARE(refusal.message(), ShopErrors::NotSetUp());
        }
        QCOMPARE(m_owner->rows(u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"_s),
                 QStringList{u"0"_s});

        ShopDatabase owner(ShopServerFixture::OwnerKeywords(), 0);
        QCOMPARE(owner.prepareSchema(), 0);
        QCOMPARE(owner.prepareSchema(), ShopDatabase::LatestVersion);
        QVERIFY(m_owner->exec(u"UPDATE xp_schema SET version = 1"_s));
        try {
            shop.checkSchema();
            QFAIL("an older server was taken");
        } catch (const ShopRefused &refusal) {
            QCOMPARE(refusal.message(), ShopErrors::OlderSchema(1, ShopDatabase::LatestVersion));
        }
    }
};

QTEST_GUILESS_MAIN(TestShopRoles)
#include "tst_shoproles.moc"
