// The shop server's schema as the program carries it: SQL files split into statements, a
// statement ending with a ';' at a line's end but never inside a function's $$ body. The
// statements running on a real server is every shop test's set-up (ShopDatabase::prepareSchema).

#include "shop/ShopSchema.h"

#include "shop/ShopDatabase.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Compares the pieces cut from literal SQL with exact lists, then looks at the statements carried
// for each schema version. No SQL is run here, so no server is needed. Qt Test calls each _data
// method first and then runs the method of the same name once per row, fetching the columns by
// name.
class TestShopSchema : public QObject
{
    Q_OBJECT

private slots:
    void splitsStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("statements");
        QTest::addRow("one a line")
            << u"CREATE TABLE a (x int);\nCREATE INDEX b ON a (x);\n"_s
            << QStringList{u"CREATE TABLE a (x int)"_s, u"CREATE INDEX b ON a (x)"_s};
        // Line breaks and indentation inside a statement are kept as written; only the closing ';'
        // is dropped, and the last one needs no line end after it.
        QTest::addRow("over lines, the last without a line end")
            << u"CREATE TABLE a (\n    x int,\n    y text);\nSELECT 1;"_s
            << QStringList{u"CREATE TABLE a (\n    x int,\n    y text)"_s, u"SELECT 1"_s};
        QTest::addRow("comments and blank lines between")
            << u"-- the tables\n\nSELECT 1;\n\n    -- indented\nSELECT 2;\n"_s
            << QStringList{u"SELECT 1"_s, u"SELECT 2"_s};
        // "RETURN 1;" ends its line but lies between the two $$, so it must not cut; the ';' after
        // "END $$" does.
        QTest::addRow("a body's statements stay in its function")
            << u"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$\n"
               u"BEGIN\n    RETURN 1;\nEND $$;\nSELECT f();\n"_s
            << QStringList{u"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$\n"
                           u"BEGIN\n    RETURN 1;\nEND $$"_s,
                           u"SELECT f()"_s};
        // Both $$ stand on one line, so the body is closed again by that line's end and its last
        // ';' finishes the statement.
        QTest::addRow("a body on one line")
            << u"CREATE FUNCTION g() RETURNS int LANGUAGE sql AS\n    $$ SELECT 1; $$;\n"_s
            << QStringList{
                   u"CREATE FUNCTION g() RETURNS int LANGUAGE sql AS\n    $$ SELECT 1; $$"_s};
        // A comment left over at the end is no unfinished statement: the result is an empty list,
        // not an exception.
        QTest::addRow("nothing") << u"-- nothing yet\n"_s << QStringList{};
    }
    void splitsStatements()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, statements);
        QCOMPARE(ShopSchema::SplitStatements(sql), statements);
    }

    void refusesAnUnfinishedStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addRow("no ';'") << u"SELECT 1;\nSELECT 2\n"_s;
        // The last line does end with ';', but the $$ is still open there, so nothing has been
        // finished.
        QTest::addRow("a body left open")
            << u"CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$\nBEGIN RETURN 1; END;\n"_s;
    }
    void refusesAnUnfinishedStatement()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ShopSchema::SplitStatements(sql));
    }

    // Every version up to the latest has its file; its tables first, the chain's check last.
    void everyVersionIsCarried()
    {
        for (int version = 1; version <= ShopDatabase::LatestVersion; ++version)
            QVERIFY(!ShopSchema::Statements(version).isEmpty());
        const QStringList first = ShopSchema::Statements(1);
        // An exact count, so two statements run together or one cut in half shows up; adding a
        // statement to version 1 changes it too.
        QCOMPARE(first.size(), 13);
        QVERIFY(first.first().startsWith(u"CREATE TABLE tills ("_s));
        QVERIFY(first.last().startsWith(u"CREATE FUNCTION xp_check_till("_s));
        for (const QString &statement : first)
            QVERIFY2(!statement.trimmed().startsWith(u"--"_s), qPrintable(statement));
        // A version past the latest throws instead of giving an empty list, which could pass for
        // nothing to do.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 ShopSchema::Statements(ShopDatabase::LatestVersion + 1));
    }
};

QTEST_GUILESS_MAIN(TestShopSchema)
#include "tst_shopschema.moc"
