// The receipt journal at a busy shop's size: a million receipts over a thousand days. Opening
// a day in the journal window and its summary must stay under 50 ms each; recording one
// receipt is measured on the same file, and so is the check of the whole hash chain, which
// must stay well under a minute.
//
// The journal is generated once into the build folder (about a gigabyte, a few minutes) and
// reused by later runs; delete it to generate it again. Its receipts are written as an older
// version wrote them and brought into the chain by the journal's own migration, as a shop's
// journal is on its first start with this version.

#include "BenchJournal.h"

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
#include <QTemporaryDir>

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
ReceiptRecord generatedReceipt(qint64 number)
{
    return BenchJournal::Receipt(number, FirstDay, PerDay);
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
            if (!BenchJournal::Generate(path, Receipts, FirstDay, PerDay))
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

// The journal window opening a day: the query, every row of the day read into plain rows.
void BM_DayRows(benchmark::State &state)
{
    overDays(state, [](Journal &journal, QDate day) {
        const QList<DayRow> rows = journal.dayRows(day);
        benchmark::DoNotOptimize(rows);
        return rows.size() == PerDay;
    });
}
BENCHMARK(BM_DayRows)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DaySummary(benchmark::State &state)
{
    overDays(state, [](Journal &journal, QDate day) {
        const DaySummary summary = journal.summary(day);
        benchmark::DoNotOptimize(summary);
        return summary.receipts == PerDay;
    });
}
BENCHMARK(BM_DaySummary)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Days of the big journal with corrections: ten voids and ten refunds each, recorded once
// through the journal (chained, as a till records them) on the first run that needs them.
constexpr int CorrectedDays = 20;
QDate correctedDay(qint64 iteration)
{
    return FirstDay.addDays(500 + int(iteration % CorrectedDays));
}

bool correctDays(Journal &journal)
{
    if (journal.summary(correctedDay(0)).voids > 0)
        return true;
    for (int d = 0; d < CorrectedDays; ++d) {
        const QDate day = correctedDay(d);
        const qint64 first = qint64(day.toJulianDay() - FirstDay.toJulianDay()) * PerDay + 1;
        const QDateTime evening(day, QTime(20, 0));
        for (int i = 0; i < 10; ++i) {
            journal.recordVoid({first + i * 7, evening, u"张三"_s, u"开错小票"_s});
            RefundRecord refund;
            refund.receipt = first + 500 + i * 7;
            refund.at = evening;
            refund.operatorName = u"李四"_s;
            const RefundableLine line = journal.refundable(refund.receipt).first();
            refund.lines = {{line.line, u"1.00"_s, line.refundFen(100)}};
            journal.beginRefund(refund);
        }
    }
    return true;
}

// The day's summary with its voids and refunds netted (warm, and cold as BM_DaySummary).
void BM_DaySummaryCorrected(benchmark::State &state)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    {
        Journal journal(bigJournal());
        correctDays(journal);
    }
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
        const DaySummary summary = journal->summary(correctedDay(iteration++));
        if (summary.voids != 10 || summary.refunds != 10)
            return state.SkipWithError("a day without its corrections");
    }
}
BENCHMARK(BM_DaySummaryCorrected)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The shift close's figures over a shift of 10,000 receipts (a journal of its own, with a
// hundred voids and refunds), and on the big journal right after a close.
void BM_ShiftFigures(benchmark::State &state)
{
    QString path;
    QTemporaryDir folder;
    if (state.range(0) == 0) {
        path = folder.filePath(u"shift.db"_s);
        if (!BenchJournal::Generate(path, 10'000, FirstDay, 10'000))
            return state.SkipWithError("no journal");
        Journal journal(path);
        for (int i = 0; i < 100; ++i)
            journal.recordVoid({1 + i * 13, QDateTime(FirstDay, QTime(21, 0)), u"张三"_s, u"x"_s});
    } else if (path = bigJournal(); path.isEmpty()) {
        return state.SkipWithError("no journal");
    }
    Journal journal(path);
    if (state.range(0) == 1 && journal.shiftFigures(0).money.sales > 0)
        journal.recordShift({QDateTime::currentDateTime(), u"张三"_s, 0, 0, 0});
    qint64 sales = 0;
    for (auto _ : state) {
        const ShiftFigures figures = journal.shiftFigures(10000);
        sales = figures.money.sales;
        benchmark::DoNotOptimize(figures);
    }
    state.counters["receipts"] = double(sales);
}
BENCHMARK(BM_ShiftFigures)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One receipt as the print command records it: the write lock, the number, the inserts, and
// the commit, which waits until the disk has the record.
void BM_RecordReceipt(benchmark::State &state)
{
    if (bigJournal().isEmpty())
        return state.SkipWithError("no journal");
    Journal journal(bigJournal());
    ReceiptRecord record = generatedReceipt(1);
    record.printedAt = QDateTime::currentDateTime();
    for (auto _ : state)
        journal.beginReceipt(record);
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
