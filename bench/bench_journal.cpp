// The receipt journal at a busy shop's size: a million receipts over a thousand days. Opening
// a day in the journal window and its summary must stay under 50 ms each; recording one
// receipt is measured on the same file, and so is the check of the whole hash chain, which
// must stay well under a minute.
//
// The journal is generated once into the build folder (about a gigabyte, a few minutes) and
// reused by later runs; delete it to generate it again. Its receipts are written as an older
// version wrote them and brought into the chain by the journal's own migration, as a shop's
// journal is on its first start with this version.

#include "BenchData.h"

#include "journal/Journal.h"
#include "base/Error.h"
#include "receipt/Receipt.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Receipts = 1'000'000;
constexpr int Days = 1000;
constexpr qint64 PerDay = Receipts / Days;
const QDate FirstDay(2022, 1, 1);
// Rows a journal window shows without scrolling.
constexpr int VisibleRows = 30;

QString money(qint64 fen)
{
    return u"%1.%2"_s.arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// Receipt `number` of the generated journal: the same number always gives the same receipt.
// Two to four goods lines (three on average) and the text ComposeReceipt prints, about 670
// bytes of UTF-8.
ReceiptRecord generatedReceipt(qint64 number)
{
    static const QStringList operators = {u"张三"_s, u"李四"_s, u"王五"_s};
    const qint64 index = number - 1;
    const QDate day = FirstDay.addDays(index / PerDay);
    const QTime time = QTime(8, 0).addSecs(int(index % PerDay) * 43);

    ReceiptInput in = BenchData::FullReceipt();
    in.merchantName = u"墨梭便利店"_s;
    in.date = day;
    in.operatorName = operators[int((number * 7) % operators.size())];
    in.lines = {};
    ReceiptRecord r;
    r.printedAt = QDateTime(day, time);
    r.queue = u"XP-58"_s;
    r.operatorName = in.operatorName;
    r.merchantName = in.merchantName;
    const int lines = 2 + int(number % 3);
    for (int i = 0; i < lines; ++i) {
        const int product = int((number * 31 + i * 977) % 100'000);
        const qint64 price = qRound64(BenchData::ProductPrice(product) * 100);
        const qint64 quantity = 1 + (number + i) % 3;
        const GoodsLine line{BenchData::ProductName(product), money(price), money(quantity * 100),
                             money(price * quantity)};
        in.lines[i] = line;
        r.lines.append(line);
        r.totalFen += price * quantity;
    }
    r.total = money(r.totalFen);
    in.total = r.total;
    r.printedText = ComposeReceipt(in);
    return r;
}

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(query.lastQuery()),
                 qPrintable(query.lastError().text()));
    return false;
}

// Writes the receipts straight into the tables in one transaction, without the journal's
// per-receipt commit (which waits for the disk each time).
bool generate(const QString &path)
{
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    {
        Journal create(path);
    } // the tables of the current version

    const QString name = u"generate"_s;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        ok = db.open() && q.exec(u"PRAGMA journal_mode = OFF"_s)
             && q.exec(u"PRAGMA synchronous = OFF"_s) && q.exec(u"PRAGMA cache_size = -262144"_s)
             && q.exec(u"BEGIN"_s);
        QSqlQuery receipt(db);
        QSqlQuery line(db);
        ok = ok
             && receipt.prepare(u"INSERT INTO receipts (number, day, time, queue, operator, "
                                u"merchant, total, total_fen, line_count, printed_text) "
                                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s)
             && line.prepare(u"INSERT INTO goods_lines (receipt, position, product, unit_price, "
                             u"quantity, amount) VALUES (?, ?, ?, ?, ?, ?)"_s);
        qint64 textBytes = 0;
        for (qint64 number = 1; ok && number <= Receipts; ++number) {
            const ReceiptRecord r = generatedReceipt(number);
            textBytes += r.printedText.toUtf8().size();
            receipt.addBindValue(number);
            receipt.addBindValue(r.printedAt.date().toString(u"yyyy-MM-dd"_s));
            receipt.addBindValue(r.printedAt.time().toString(u"HH:mm:ss"_s));
            receipt.addBindValue(r.queue);
            receipt.addBindValue(r.operatorName);
            receipt.addBindValue(r.merchantName);
            receipt.addBindValue(r.total);
            receipt.addBindValue(r.totalFen);
            receipt.addBindValue(qint64(r.lines.size()));
            receipt.addBindValue(r.printedText);
            ok = exec(receipt);
            for (qsizetype i = 0; ok && i < r.lines.size(); ++i) {
                line.addBindValue(number);
                line.addBindValue(qint64(i));
                for (const QString &cell : r.lines[i].cells)
                    line.addBindValue(cell);
                ok = exec(line);
            }
            if (number % 100'000 == 0)
                std::fprintf(stderr, "generated %lld receipts\n", static_cast<long long>(number));
        }
        // Back to version 3, without the tables the chain's version adds: the migration
        // creates them and chains the receipts.
        ok = ok && q.exec(u"DROP TABLE chain"_s) && q.exec(u"DROP TABLE pictures"_s)
             && q.exec(u"PRAGMA user_version = 3"_s) && q.exec(u"COMMIT"_s)
             && q.exec(u"PRAGMA journal_mode = WAL"_s);
        std::fprintf(stderr, "printed text: %lld bytes a receipt on average\n",
                     static_cast<long long>(textBytes / Receipts));
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok)
        return false;
    try {
        QElapsedTimer migration;
        migration.start();
        Journal migrated(path);
        std::fprintf(stderr, "migration to the chain: %.1f s\n", migration.elapsed() / 1000.0);
    } catch (const XpError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

// The generated journal, made on first use. Receipts the recording benchmark adds come after
// the generated ones, on the day it runs.
const QString &bigJournal()
{
    static const QString path = [] {
        const QString path = QStringLiteral(XP_BENCH_JOURNAL);
        bool present = false;
        if (QFileInfo::exists(path)) {
            try {
                Journal journal(path);
                present = journal.lastReceiptNumber().value_or(0) >= Receipts;
            } catch (const XpError &) {
            }
        }
        if (!present) {
            std::fprintf(stderr, "generating %s\n", qPrintable(path));
            if (!generate(path))
                return QString();
        }
        return path;
    }();
    return path;
}

QDate dayOf(qint64 iteration)
{
    return FirstDay.addDays(int((iteration * 379) % Days));
}

// Evicts the journal's pages from the system's page cache, as after a restart: the next
// reads go to the disk.
void dropFromPageCache(const QString &path)
{
    for (const QString &suffix : {u""_s, u"-wal"_s}) {
        const int fd = ::open(QFile::encodeName(path + suffix).constData(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// Runs `body` on a day each iteration. Warm: one journal, the file in the page cache. Cold: a
// journal opened afresh on a file evicted from the page cache (neither is timed).
template<typename Body>
void overDays(benchmark::State &state, Body body)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    const bool cold = state.range(0) != 0;
    std::optional<Journal> journal(std::in_place, bigJournal());
    qint64 iteration = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            journal.reset();
            dropFromPageCache(bigJournal());
            journal.emplace(bigJournal());
            state.ResumeTiming();
        }
        if (!body(*journal, dayOf(iteration++)))
            return state.SkipWithError("a day without its receipts");
    }
}

// The journal window opening a day: the query, every row of the day fetched, and the cells of
// the rows it shows read.
void BM_LoadDay(benchmark::State &state)
{
    QSqlQueryModel model;
    overDays(state, [&](Journal &journal, QDate day) {
        journal.loadDay(model, day);
        for (int row = 0; row < std::min(VisibleRows, model.rowCount()); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        }
        const bool whole = model.rowCount() == PerDay;
        model.clear();
        return whole;
    });
}
BENCHMARK(BM_LoadDay)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DaySummary(benchmark::State &state)
{
    overDays(state, [](Journal &journal, QDate day) {
        const DaySummary summary = journal.summary(day);
        benchmark::DoNotOptimize(summary);
        return summary.receipts == PerDay;
    });
}
BENCHMARK(BM_DaySummary)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One receipt as the print command records it: the write lock, the number, the inserts, and
// the commit, which waits until the disk has the record.
void BM_RecordReceipt(benchmark::State &state)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    Journal journal(bigJournal());
    ReceiptRecord record = generatedReceipt(1);
    record.printedAt = QDateTime::currentDateTime();
    for (auto _ : state) {
        PendingRecord pending = journal.beginReceipt(record);
        pending.commit();
    }
}
BENCHMARK(BM_RecordReceipt)->Unit(benchmark::kMillisecond);

// A month's receipts for a spreadsheet: 31,000 receipts, about 93,000 rows.
void BM_ExportCsvMonth(benchmark::State &state)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    Journal journal(bigJournal());
    const QDate from = FirstDay.addDays(400);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray csv = journal.exportCsv(from, from.addDays(30));
        bytes = csv.size();
        benchmark::DoNotOptimize(csv);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ExportCsvMonth)->Unit(benchmark::kMillisecond);

// The check of the whole journal that the journal window's 校验记录 runs: every event of the
// chain hashed again against its receipt, goods lines or reprint, and the final states, on
// the file in the page cache. One iteration is the whole file.
void BM_VerifyChain(benchmark::State &state)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    Journal journal(bigJournal());
    qint64 records = 0;
    for (auto _ : state) {
        const ChainCheck check = journal.verifyChain();
        if (!check.intact)
            return state.SkipWithError(qPrintable(check.problem));
        records = check.records;
    }
    state.counters["records"] = double(records);
}
BENCHMARK(BM_VerifyChain)->Unit(benchmark::kSecond)->Iterations(1);

// Opening the file: connection, pragmas, the version check.
void BM_OpenJournal(benchmark::State &state)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    for (auto _ : state) {
        Journal journal(bigJournal());
        benchmark::DoNotOptimize(&journal);
    }
}
BENCHMARK(BM_OpenJournal)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt SQL loads its SQLite driver as a plugin, which needs the application object.
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
