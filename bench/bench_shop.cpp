// The shop's PostgreSQL server: a till's first sync of a big journal, the small sync after each
// print, and the shop-wide day view and summary on a year of five tills' receipts.
//
// Needs the server that scripts/postgres.sh starts (XP_PG_SERVER, XP_PG_PASSFILE, XP_PG_ADMIN,
// as for the tests: `set -a; . /tmp/pgenv.out; set +a`); without it the program says so and
// measures nothing. The tests empty the server's database whenever they like, so the program
// works in a database of its own, made through the administrator's connection, emptied before
// each benchmark fills it and dropped at the end.

#include "BenchJournal.h"

#include "tests/common/ShopServerFixture.h"

#include "base/Error.h"
#include "journal/Journal.h"
#include "shop/ShopBook.h"
#include "shop/ShopDatabase.h"
#include "shop/ShopReports.h"
#include "shop/ShopSync.h"
#include "settings/ConnectionString.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Till = 1;

// The journal of the first sync: 100,000 receipts, 500 a day.
constexpr qint64 SyncReceipts = 100'000;
constexpr qint64 SyncPerDay = 500;
const QDate SyncFirstDay(2026, 1, 1);

// The shop of the day view: five tills of 200,000 receipts each over a year.
constexpr int ShopTills = 5;
constexpr qint64 ShopPerTill = 200'000;
constexpr int ShopDays = 365;
const QDate ShopFirstDay(2025, 1, 1);

QTemporaryDir *Folder = nullptr;
// What the server holds now, so that a benchmark run after another of its kind reuses it.
enum class ServerHolds { Unknown, Sync, Shop };
ServerHolds Holds = ServerHolds::Unknown;

// Drops everything a program put in the database.
bool resetServer()
{
    ShopServerFixture::Connection connection;
    const bool reset = connection.error().isEmpty()
                       && connection.exec(u"SET client_min_messages = warning"_s)
                       && connection.exec(u"DROP SCHEMA IF EXISTS public CASCADE"_s)
                       && connection.exec(u"CREATE SCHEMA IF NOT EXISTS public"_s)
                       && ShopServerFixture::PrepareSchema().isEmpty();
    if (!reset)
        std::fprintf(stderr, "bench_shop: cannot empty the server: %s\n",
                     qPrintable(connection.error()));
    Holds = ServerHolds::Unknown;
    return reset;
}

// The generated journal of the sync benchmarks, made on first use in the run's folder.
const QString &syncJournal()
{
    static const QString path = [] {
        const QString path = Folder->filePath(u"sync-100k.db"_s);
        QElapsedTimer made;
        made.start();
        if (!BenchJournal::Generate(path, SyncReceipts, SyncFirstDay, SyncPerDay))
            return QString();
        std::fprintf(stderr, "journal of %lld receipts made in %.1f s\n",
                     static_cast<long long>(SyncReceipts), made.elapsed() / 1000.0);
        return path;
    }();
    return path;
}

// What the sync thread does on a nudge (ShopSyncWorker::run): batches until the server has
// everything, each marked sent once the server has committed it, then the count it shows.
qint64 syncAll(ShopDatabase &database, Journal &journal)
{
    qint64 sent = 0;
    for (int limit = ShopSync::BatchSize;;) {
        const ShopDatabase::Pushed pushed = database.push(journal, limit);
        limit = ShopSync::NextBatchSize(pushed.sent, limit);
        if (pushed.head != journal.sentSeq())
            journal.markSent(pushed.head);
        sent += pushed.sent;
        if (pushed.sent == 0)
            break;
    }
    benchmark::DoNotOptimize(journal.unsentEvents());
    return sent;
}

std::unique_ptr<ShopDatabase> connectTill(const Journal &journal)
{
    auto database = std::make_unique<ShopDatabase>(ShopServerFixture::Keywords(Till), Till);
    database->checkSchema();
    database->registerTill(journal.journalId());
    return database;
}

// A till's first sync of a journal of 100,000 receipts to an empty server: connecting,
// creating the schema, binding the till, and every batch (1,000 events, then 5,000 while
// batches come back full) with its markSent.
void BM_SyncJournal(benchmark::State &state)
{
    if (syncJournal().isEmpty())
        return state.SkipWithError("no journal");
    qint64 sent = 0;
    try {
        Journal journal(syncJournal());
        for (auto _ : state) {
            state.PauseTiming();
            if (!resetServer())
                return state.SkipWithError("the server cannot be emptied");
            state.ResumeTiming();
            const auto database = connectTill(journal);
            sent = syncAll(*database, journal);
        }
        Holds = ServerHolds::Sync;
    } catch (const XpError &e) {
        return state.SkipWithError(e.what());
    }
    if (sent != SyncReceipts)
        return state.SkipWithError("not every event was sent");
    state.counters["events"] = double(sent);
    state.counters["events/s"]
        = benchmark::Counter(double(sent), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SyncJournal)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The steady state: everything sent, one receipt printed, the nudge's sync (the receipt's
// events pushed, marked sent, the next push finding nothing). The receipt's own record is not
// timed.
void BM_SyncOneReceipt(benchmark::State &state)
{
    if (syncJournal().isEmpty())
        return state.SkipWithError("no journal");
    try {
        Journal journal(syncJournal());
        if (Holds != ServerHolds::Sync) {
            if (!resetServer())
                return state.SkipWithError("the server cannot be emptied");
            syncAll(*connectTill(journal), journal);
            Holds = ServerHolds::Sync;
        }
        const auto database = connectTill(journal);
        ReceiptRecord record = BenchJournal::Receipt(1, SyncFirstDay, SyncPerDay);
        qint64 sent = 0;
        for (auto _ : state) {
            state.PauseTiming();
            record.printedAt = QDateTime::currentDateTime();
            journal.beginReceipt(record);
            state.ResumeTiming();
            sent += syncAll(*database, journal);
        }
        if (sent != state.iterations())
            return state.SkipWithError("a receipt was not sent");
    } catch (const XpError &e) {
        return state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_SyncOneReceipt)->Unit(benchmark::kMillisecond)->Iterations(200);

// The server's own check of a till's chain (校验记录 on 全店), a piece of events per statement:
// the 100,000 events of the sync's journal and its settlements.
void BM_ShopVerify(benchmark::State &state)
{
    if (syncJournal().isEmpty())
        return state.SkipWithError("no journal");
    try {
        if (Holds != ServerHolds::Sync) {
            Journal journal(syncJournal());
            if (!resetServer())
                return state.SkipWithError("the server cannot be emptied");
            syncAll(*connectTill(journal), journal);
            Holds = ServerHolds::Sync;
        }
        ShopDatabase database(ShopServerFixture::Keywords(Till), Till);
        for (auto _ : state) {
            const std::optional<QStringList> problems = database.verify();
            if (!problems || !problems->isEmpty())
                return state.SkipWithError("the check found a problem");
        }
    } catch (const XpError &e) {
        return state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ShopVerify)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A read of the shop's day with the server hung (its processes stopped): how long until it
// gives up, on the worker thread the window waits for.
void BM_ShopReadHung(benchmark::State &state)
{
    if (!ShopServerFixture::Freeze())
        return state.SkipWithError("the server cannot be stopped");
    for (auto _ : state) {
        try {
            ShopBook book(ShopServerFixture::Keywords(Till), Till);
            benchmark::DoNotOptimize(book.dayRows(SyncFirstDay));
            ShopServerFixture::Thaw();
            return state.SkipWithError("a hung server answered");
        } catch (const XpError &) {
            // Given up, as it must.
        }
    }
    ShopServerFixture::Thaw();
}
BENCHMARK(BM_ShopReadHung)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Five tills' year straight into the server's tables, with the rows a till's sync would
// store: 1,000,000 receipts of 1 to 5 goods lines, one reprint per 500 receipts. The chain is
// left empty (its trigger takes only a till's real events); the day's reads do not use it.
const QStringList ShopFill{
    u"SET synchronous_commit = off"_s,
    u"SET maintenance_work_mem = '256MB'"_s,
    uR"(INSERT INTO tills (till, journal_id)
        SELECT t, 'bench-till-' || t FROM generate_series(1, %1) AS t)"_s.arg(ShopTills),
    // Receipt n of till t: on day (n - 1) * days / per till, between 08:00 and 20:00, goods
    // line p at 0.50 to 200.00 yuan, quantity 1 to 3, the total their sum.
    uR"(INSERT INTO receipts
        SELECT t, n, date '%1' + ((n - 1) * %2 / %3)::integer,
            to_char(time '08:00' + (((n - 1) * %2) % %3) * interval '43200 seconds' / %3,
                    'HH24:MI:SS'),
            'XP-58', (ARRAY['张三', '李四', '王五'])[1 + (n * 7 + t) % 3], '墨梭便利店',
            to_char(s.fen / 100.0, 'FM9999990.00'), s.fen, c.lines,
            '墨梭便利店 收银台 ' || t || ' 第 ' || n || E' 号\n'
                || repeat(E'康师傅冰红茶 3.50 x 2.00 = 7.00\n', 18),
            'xiaopiao-' || t || '-' || n, 'printed', n
        FROM generate_series(1, %4) AS t CROSS JOIN generate_series(1, %3) AS n
        CROSS JOIN LATERAL (SELECT 1 + (n * 7 + t) % 5 AS lines) AS c
        CROSS JOIN LATERAL (SELECT sum((50 + (n * 31 + t * 7 + p * 977) % 19950)
                                       * (1 + (n + p) % 3)) AS fen
                            FROM generate_series(0, c.lines - 1) AS p) AS s)"_s
        .arg(ShopFirstDay.toString(Qt::ISODate))
        .arg(ShopDays)
        .arg(ShopPerTill)
        .arg(ShopTills),
    uR"(INSERT INTO goods_lines
        SELECT t, n, p,
            (ARRAY['康师傅冰红茶', '农夫山泉矿泉水550ml', '蒙牛纯牛奶250ml', '青岛啤酒6罐装',
                   '达利园蛋黄派', '白象方便面5袋装', '海天酱油500ml', '金龙鱼食用油5L'])
                [1 + (n * 31 + p * 977) % 8],
            to_char(g.price / 100.0, 'FM9999990.00'), to_char(g.quantity, 'FM990.00'),
            to_char(g.price * g.quantity / 100.0, 'FM9999990.00')
        FROM generate_series(1, %2) AS t CROSS JOIN generate_series(1, %1) AS n
        CROSS JOIN LATERAL generate_series(0, (n * 7 + t) % 5) AS p
        CROSS JOIN LATERAL (SELECT 50 + (n * 31 + t * 7 + p * 977) % 19950 AS price,
                                   1 + (n + p) % 3 AS quantity) AS g)"_s.arg(ShopPerTill)
        .arg(ShopTills),
    uR"(INSERT INTO reprints
        SELECT r.till, r.number / 500, r.number, r.day, '20:30:00', r.queue,
            r.job_title || '-reprint', 'printed', r.job_id
        FROM receipts AS r WHERE r.number % 500 = 0)"_s,
    u"ANALYZE tills, receipts, goods_lines, reprints"_s,
};

// Fills the server with the shop's year, once per run.
bool fillShop()
{
    if (Holds == ServerHolds::Shop)
        return true;
    if (!resetServer())
        return false;
    QElapsedTimer filled;
    filled.start();
    try {
        ShopDatabase(ShopServerFixture::OwnerKeywords(), 0).prepareSchema();
    } catch (const XpError &e) {
        std::fprintf(stderr, "bench_shop: %s\n", e.what());
        return false;
    }
    ShopServerFixture::Connection connection;
    for (const QString &sql : ShopFill) {
        if (!connection.exec(sql)) {
            std::fprintf(stderr, "bench_shop: %s\n%s\n", qPrintable(sql),
                         qPrintable(connection.error()));
            return false;
        }
    }
    std::fprintf(stderr, "shop of %d tills x %lld receipts filled in %.1f s\n", ShopTills,
                 static_cast<long long>(ShopPerTill), filled.elapsed() / 1000.0);
    Holds = ServerHolds::Shop;
    return true;
}

// The fill itself, once: the time a shop's server takes to take a year's rows in bulk.
void BM_ShopFill(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!resetServer())
            return state.SkipWithError("the server cannot be emptied");
        state.ResumeTiming();
        if (!fillShop())
            return state.SkipWithError("the server cannot be filled");
    }
}
BENCHMARK(BM_ShopFill)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

QDate shopDayOf(qint64 iteration)
{
    return ShopFirstDay.addDays(int((iteration * 97) % ShopDays));
}

// Receipts of the day on the server, every till's: those n with (n - 1) * days / per till
// equal to the day's index.
qint64 receiptsOn(QDate day)
{
    const qint64 index = ShopFirstDay.daysTo(day);
    const auto firstOf = [](qint64 d) { return (d * ShopPerTill + ShopDays - 1) / ShopDays; };
    return (firstOf(index + 1) - firstOf(index)) * ShopTills;
}

// The shop's day view opening a day: the query, every row read into plain rows.
void BM_ShopDay(benchmark::State &state)
{
    if (!fillShop())
        return state.SkipWithError("the server cannot be filled");
    try {
        ShopDatabase database(ShopServerFixture::Keywords(Till), Till);
        qint64 iteration = 0;
        for (auto _ : state) {
            const QDate day = shopDayOf(iteration++);
            const QList<DayRow> rows = ShopDayRows(database, day);
            benchmark::DoNotOptimize(rows);
            if (rows.size() != receiptsOn(day))
                return state.SkipWithError("a day without its receipts");
        }
    } catch (const XpError &e) {
        return state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ShopDay)->Unit(benchmark::kMillisecond);

void BM_ShopDaySummary(benchmark::State &state)
{
    if (!fillShop())
        return state.SkipWithError("the server cannot be filled");
    try {
        ShopDatabase database(ShopServerFixture::Keywords(Till), Till);
        qint64 iteration = 0;
        for (auto _ : state) {
            const QDate day = shopDayOf(iteration++);
            const ShopDaySummary summary = ShopSummaryOf(database, day);
            benchmark::DoNotOptimize(summary);
            if (summary.shop.receipts != receiptsOn(day) || summary.tills.size() != ShopTills)
                return state.SkipWithError("a day without its receipts");
        }
    } catch (const XpError &e) {
        return state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ShopDaySummary)->Unit(benchmark::kMillisecond);

// Runs `sql` through the administrator's connection (XP_PG_ADMIN).
bool administer(const QString &sql)
{
    const QString name = u"shop-bench-admin"_s;
    bool done = false;
    {
        const QMap<QString, QString> k = ParseConnectionString(qEnvironmentVariable("XP_PG_ADMIN"))
                                             .value_or(QMap<QString, QString>());
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(k.value(u"host"_s));
        db.setPort(k.value(u"port"_s).toInt());
        db.setDatabaseName(k.value(u"dbname"_s));
        db.setUserName(k.value(u"user"_s));
        QSqlQuery query(db);
        done = db.open() && query.exec(sql);
        if (!done)
            std::fprintf(
                stderr, "bench_shop: %s: %s\n", qPrintable(sql),
                qPrintable(db.isOpen() ? query.lastError().text() : db.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt SQL loads its drivers as plugins, which need the application object.
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!ShopServerFixture::Missing().isEmpty() || qEnvironmentVariableIsEmpty("XP_PG_ADMIN")) {
        std::fprintf(stderr, "bench_shop: no shop server (XP_PG_SERVER, XP_PG_PASSFILE or "
                             "XP_PG_ADMIN unset), nothing measured. Start one with "
                             "scripts/postgres.sh's pg_start and export its variables, as "
                             "scripts/test does.\n");
        return 0;
    }
    ShopServerFixture::UsePasswordFile();
    const QString database = u"shop_bench_%1"_s.arg(QCoreApplication::applicationPid());
    const QMap<QString, QString> owner = ShopServerFixture::OwnerKeywords();
    if (!administer(u"CREATE DATABASE %1 OWNER \"%2\""_s.arg(database, owner.value(u"user"_s))))
        return 1;
    // Every connection of the program, the fixture's, the owner's and the tills', goes to it.
    const QString place = u"host=%1 port=%2 dbname=%3"_s.arg(owner.value(u"host"_s),
                                                             owner.value(u"port"_s), database);
    qputenv("XP_PG_SERVER", (place + u" user=till"_s).toUtf8());
    qputenv("XP_PG_OWNER", (place + u" user="_s + owner.value(u"user"_s)).toUtf8());
    {
        QTemporaryDir folder;
        Folder = &folder;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        Folder = nullptr;
    }
    // The tests stop and start the server now and then: wait for it a while.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (administer(u"DROP DATABASE %1 WITH (FORCE)"_s.arg(database)))
            return 0;
        QThread::sleep(2);
    }
    return 1;
}
