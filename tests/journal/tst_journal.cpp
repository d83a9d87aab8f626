// The receipt journal on real SQLite files: what is committed reads back whole, what is not
// leaves nothing; it survives a writer killed half-way, a second writer, a lock held too long,
// a folder it cannot write and a full disk; old files are brought up to date, newer ones are
// left alone, and files it cannot use can be set aside whole; and the day's figures and the
// CSV export say what was recorded.

#include "JournalFixtures.h"

#include "common/ReadOnlyFolder.h"
#include "journal/Journal.h"
#include "journal/JournalErrors.h"
#include "journal/JournalFile.h"
#include "journal/TillBook.h"
#include "base/Error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <map>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using JournalFixtures::Describe;
using JournalFixtures::ShopReceipt;

Q_DECLARE_METATYPE(ReceiptRecord)

namespace {

const QDate Day(2024, 5, 17);

QDateTime at(QDate day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// Records; the error's text, or nothing.
QString recordError(Journal &journal, const ReceiptRecord &record, qint64 *number = nullptr)
{
    try {
        const RecordKey key = journal.beginReceipt(record);
        if (number)
            *number = key.id;
    } catch (const XpError &e) {
        return e.message();
    }
    return QString();
}

qint64 recordOrFail(Journal &journal, const ReceiptRecord &record)
{
    return journal.beginReceipt(record).id;
}

void reprint(Journal &journal, qint64 number, const QDateTime &when)
{
    journal.beginReprint(number, when, u"PDF"_s);
}

// A receipt whose text cannot be made once its number is chosen: the write fails under the
// write lock, after the number was read. `asked` gets the number.
void failWriting(Journal &journal, const ReceiptRecord &record, qint64 *asked = nullptr)
{
    QVERIFY_THROWS_EXCEPTION(XpError, journal.beginReceipt(record, [&](qint64 number) -> QString {
        if (asked)
            *asked = number;
        throw XpError(u"no text"_s);
    }));
}

// What opening the journal at `path` and recording one receipt says.
QString openAndRecordError(const QString &path)
{
    try {
        Journal journal(path);
        return recordError(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s));
    } catch (const XpError &e) {
        return e.message();
    }
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A connection of the test's own, to look at the file past the journal's API.
class RawFile
{
public:
    explicit RawFile(const QString &path)
        : m_name(u"raw-%1"_s.arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        m_ok = db.open();
    }
    ~RawFile()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    bool ok() const { return m_ok; }

    // Runs `sql`; false with a warning on failure.
    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return false;
        }
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    }

    // The first column of every row, as text.
    QStringList column(const QString &sql)
    {
        QStringList result;
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.exec(sql)) {
            result.append(u"error: "_s + query.lastError().text());
            return result;
        }
        while (query.next())
            result.append(query.value(0).toString());
        return result;
    }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
};

// Whole and consistent: the integrity check passes and every goods line and reprint belongs
// to a receipt.
void verifySound(const QString &path)
{
    RawFile raw(path);
    QVERIFY(raw.ok());
    QCOMPARE(raw.column(u"PRAGMA integrity_check"_s), QStringList{u"ok"_s});
    QCOMPARE(raw.column(u"PRAGMA foreign_key_check"_s), QStringList());
}

// The tables of version 1 as that version created them.
bool createVersion1(const QString &path)
{
    RawFile raw(path);
    return raw.ok() && raw.exec(uR"(CREATE TABLE receipts (
                    number INTEGER PRIMARY KEY,
                    day TEXT NOT NULL,
                    time TEXT NOT NULL,
                    queue TEXT NOT NULL,
                    operator TEXT NOT NULL,
                    merchant TEXT NOT NULL,
                    total TEXT NOT NULL,
                    total_fen INTEGER NOT NULL,
                    line_count INTEGER NOT NULL,
                    printed_text TEXT NOT NULL))"_s)
           && raw.exec(uR"(CREATE TABLE goods_lines (
                    receipt INTEGER NOT NULL REFERENCES receipts (number),
                    position INTEGER NOT NULL,
                    product TEXT NOT NULL,
                    unit_price TEXT NOT NULL,
                    quantity TEXT NOT NULL,
                    amount TEXT NOT NULL,
                    PRIMARY KEY (receipt, position)) WITHOUT ROWID)"_s)
           && raw.exec(u"PRAGMA user_version = 1"_s);
}

// A receipt written into a version-1 file as version 1 wrote it.
bool insertVersion1(const QString &path, qint64 number, const ReceiptRecord &r)
{
    RawFile raw(path);
    bool ok
        = raw.ok()
          && raw.exec(u"INSERT INTO receipts (number, day, time, queue, operator, merchant, "
                      u"total, total_fen, line_count, printed_text) VALUES (?, ?, ?, ?, ?, ?, "
                      u"?, ?, ?, ?)"_s,
                      {number, r.printedAt.date().toString(u"yyyy-MM-dd"_s),
                       r.printedAt.time().toString(u"HH:mm:ss"_s), r.queue, r.operatorName,
                       r.merchantName, r.total, r.totalFen, qint64(r.lines.size()), r.printedText});
    for (qsizetype i = 0; ok && i < r.lines.size(); ++i) {
        const GoodsLine &g = r.lines[i];
        ok = raw.exec(u"INSERT INTO goods_lines VALUES (?, ?, ?, ?, ?, ?)"_s,
                      {number, qint64(i), g.cells[GoodsLine::Name], g.cells[GoodsLine::UnitPrice],
                       g.cells[GoodsLine::Quantity], g.cells[GoodsLine::Amount]});
    }
    return ok;
}

// A version-3 file as versions 1 to 3 created it, empty.
bool createVersion3(const QString &path)
{
    if (!createVersion1(path))
        return false;
    RawFile raw(path);
    bool ok = raw.ok() && raw.exec(uR"(CREATE TABLE reprints (
                    id INTEGER PRIMARY KEY,
                    receipt INTEGER NOT NULL REFERENCES receipts (number),
                    day TEXT NOT NULL,
                    time TEXT NOT NULL,
                    queue TEXT NOT NULL))"_s)
              && raw.exec(u"CREATE INDEX reprints_by_receipt ON reprints (receipt)"_s)
              && raw.exec(u"CREATE INDEX reprints_by_day ON reprints (day)"_s)
              && raw.exec(u"CREATE INDEX receipts_by_day ON receipts (day)"_s);
    for (const QString &table : {u"receipts"_s, u"reprints"_s}) {
        ok = ok
             && raw.exec(
                 u"ALTER TABLE %1 ADD COLUMN state TEXT NOT NULL DEFAULT 'printed'"_s.arg(table))
             && raw.exec(
                 u"ALTER TABLE %1 ADD COLUMN job_title TEXT NOT NULL DEFAULT ''"_s.arg(table))
             && raw.exec(
                 u"ALTER TABLE %1 ADD COLUMN job_id INTEGER NOT NULL DEFAULT 0"_s.arg(table))
             && raw.exec(
                 u"CREATE INDEX %1_sending ON %1 (state) WHERE state = 'sending'"_s.arg(table));
    }
    return ok && raw.exec(u"PRAGMA user_version = 3"_s);
}

JournalPicture pictureOf(const QByteArray &png)
{
    return {QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()),
            png};
}

const JournalPicture Logo = pictureOf(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR logo", 21));
const JournalPicture Stamp = pictureOf(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR stamp", 22));

// A journal with an event of every kind, 11 in all:
//   1 receipt 1 (3 goods lines, the logo)        7 receipt 4, sending
//   2 receipt 2, sending (logo and stamp)         8   settled unconfirmed
//   3   settled printed, job 41                   9 receipt 5, sending
//   4 receipt 3 (4 goods lines)                  10   settled unprinted
//   5 reprint 1 of receipt 1, sending            11 reprint 2 of receipt 3
//   6   settled printed, job 7
// and a receipt with a picture of its own whose writing failed.
void recordEveryKind(Journal &journal)
{
    const auto sending = [&](ReceiptRecord record) {
        record.state = RecordState::Sending;
        record.jobTitle = u"xiaopiao-%1"_s.arg(record.printedAt.time().minute());
        return journal.beginReceipt(record);
    };
    ReceiptRecord first = ShopReceipt(at(Day, 9, 0), u"张三"_s, 3);
    first.pictures = {Logo};
    recordOrFail(journal, first);
    ReceiptRecord second = ShopReceipt(at(Day, 9, 5), u"李四"_s, 2);
    second.pictures = {Logo, Stamp};
    journal.settle(sending(second), RecordState::Printed, 41);
    recordOrFail(journal, ShopReceipt(at(Day, 9, 10), u"张三"_s, 4));
    const RecordKey again
        = journal.beginReprint(1, at(Day, 10, 0), u"PDF"_s, RecordState::Sending, u"again"_s);
    journal.settle(again, RecordState::Printed, 7);
    journal.settle(sending(ShopReceipt(at(Day, 10, 20), u"王五"_s, 1)), RecordState::Unconfirmed);
    journal.settle(sending(ShopReceipt(at(Day, 10, 30), u"王五"_s, 1)), RecordState::Unprinted);
    reprint(journal, 3, at(Day, 11, 0));
    ReceiptRecord dropped = ShopReceipt(at(Day, 11, 30), u"赵六"_s, 1);
    dropped.pictures = {pictureOf("dropped")};
    failWriting(journal, dropped);
}

// Each event of the chain as "kind record event state job".
QStringList chainOf(const QString &path)
{
    RawFile raw(path);
    return raw.column(u"SELECT kind || ' ' || record || ' ' || event || ' ' || state || ' ' || "
                      u"job_id FROM chain ORDER BY seq"_s);
}

// The stored form of the chain's events, written out here on its own: a change to it in the
// journal fails the test, as it would fail every journal already written.
QByteArray textField(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char length[4];
    qToBigEndian(quint32(utf8.size()), length);
    return QByteArray(length, 4) + utf8;
}

QByteArray integerField(qint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 8);
}

QByteArray eventHead(const QString &event, const QString &kind, qint64 key)
{
    return textField(u"xiaopiao-journal-chain-1"_s) + textField(event) + textField(kind)
           + integerField(key);
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// RFC 4180, read strictly: every record ends in CRLF; a quoted field may hold commas, quotes
// (doubled) and line breaks; a bare CR or LF outside quotes, a quote inside an unquoted field
// or anything between a closing quote and the next separator is an error.
std::optional<QList<QStringList>> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt;
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') {
                if (text[i] == u'"')
                    return std::nullopt;
                field += text[i++];
            }
        }
        fields.append(field);
        field.clear();
        if (i < n && text[i] == u',') {
            ++i;
            if (i == n)
                return std::nullopt;
            continue;
        }
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n') {
            i += 2;
            records.append(fields);
            fields.clear();
            continue;
        }
        return std::nullopt;
    }
    if (!fields.isEmpty())
        return std::nullopt;
    return records;
}

const QStringList CsvHeader
    = {u"小票号"_s, u"日期"_s, u"时间"_s, u"打印机"_s, u"开票员"_s, u"商家名称"_s, u"品名"_s,
       u"单价"_s,   u"数量"_s, u"金额"_s, u"合计"_s,   u"状态"_s,   u"校验码"_s};

// The hex hash of receipt `number`'s record event in the chain, as the file holds it.
QString recordHash(const QString &path, qint64 number)
{
    RawFile raw(path);
    const QStringList hashes
        = raw.column(u"SELECT lower(hex(hash)) FROM chain WHERE kind = 'receipt' AND event = "
                     u"'record' AND record = %1"_s.arg(number));
    return hashes.size() == 1 ? hashes.first() : QString();
}

// The CSV rows a stored receipt should give, its state in words, its record's hash last.
QList<QStringList> csvRowsOf(qint64 number, const ReceiptRecord &r, const QString &hash)
{
    const QStringList head = {QString::number(number),
                              r.printedAt.date().toString(u"yyyy-MM-dd"_s),
                              r.printedAt.time().toString(u"HH:mm:ss"_s),
                              r.queue,
                              r.operatorName,
                              r.merchantName};
    const QString state = r.state == RecordState::Printed ? u"已打印"_s : u"未确认"_s;
    QList<QStringList> rows;
    for (const GoodsLine &g : r.lines)
        rows.append(head
                    + QStringList{g.cells[GoodsLine::Name], g.cells[GoodsLine::UnitPrice],
                                  g.cells[GoodsLine::Quantity], g.cells[GoodsLine::Amount], r.total,
                                  state, hash});
    if (r.lines.isEmpty())
        rows.append(head + QStringList{{}, {}, {}, {}, r.total, state, hash});
    return rows;
}

// A day's rows as "number|time|operator|lines|total|state".
QStringList rowsOf(const QList<DayRow> &rows)
{
    QStringList texts;
    for (const DayRow &row : rows) {
        texts.append(QStringList{QString::number(row.number), row.time, row.operatorName,
                                 QString::number(row.lineCount), row.total,
                                 RecordStateWord(row.state)}
                         .join(u'|'));
    }
    return texts;
}

struct Helper
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

    ~Helper()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    void start(const QStringList &args) { process->start(QStringLiteral(XP_JOURNAL_HELPER), args); }
    // The next line it prints, without its line feed; empty after 10 s of silence.
    QString line()
    {
        while (!process->canReadLine()) {
            if (!process->waitForReadyRead(10000))
                return QString();
        }
        return QString::fromUtf8(process->readLine()).trimmed();
    }
};

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(u"receipts.db"_s);
    }
    void cleanup() { m_dir.reset(); }

    // What is committed reads back with every field, through this journal and through the
    // next one to open the file.
    void committedRecordReadsBack_data()
    {
        QTest::addColumn<ReceiptRecord>("record");
        QTest::addRow("three goods lines") << ShopReceipt(at(Day, 9, 30, 15), u"张三"_s);
        QTest::addRow("five goods lines, midnight")
            << ShopReceipt(QDateTime(Day, QTime(0, 0)), u"李四"_s, 5);
        QTest::addRow("no goods lines") << ShopReceipt(at(Day, 23, 59, 59), u"王五"_s, 0);

        ReceiptRecord odd = ShopReceipt(at(Day, 12, 1, 2), u"Zhang, \"Sam\""_s, 2);
        odd.lines[0].cells[GoodsLine::Name] = u"线 1\r\n线 2, \"引号\""_s;
        odd.lines[1] = {QString(), QString(), QString(), QString()};
        odd.queue = QString();
        odd.merchantName = u"  墨梭  "_s;
        odd.total = u"-0.05"_s;
        odd.totalFen = -5;
        odd.printedText += QString(2000, u'字');
        QTest::addRow("empty, blank and odd texts") << odd;
    }
    void committedRecordReadsBack()
    {
        QFETCH(ReceiptRecord, record);
        {
            Journal journal(m_path);
            QCOMPARE(journal.lastReceiptNumber(), std::nullopt);
            QCOMPARE(recordOrFail(journal, record), 1);
            const std::optional<StoredReceipt> back = journal.receipt(1);
            QVERIFY(back);
            QCOMPARE(back->number, 1);
            QCOMPARE(Describe(back->record), Describe(record));
        }
        Journal reopened(m_path);
        QCOMPARE(reopened.lastReceiptNumber(), std::optional<qint64>(1));
        const std::optional<StoredReceipt> back = reopened.receipt(1);
        QVERIFY(back);
        QCOMPARE(Describe(back->record), Describe(record));
        QCOMPARE(reopened.receipt(2), std::nullopt);
        QCOMPARE(reopened.receipt(0), std::nullopt);
    }

    // Numbers run 1, 2, 3; a record whose writing fails under the write lock leaves nothing,
    // and its number goes to the next receipt.
    void failedWriteLeavesNothing()
    {
        Journal journal(m_path);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s)), 1);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 9, 1), u"张三"_s)), 2);
        qint64 asked = 0;
        failWriting(journal, ShopReceipt(at(Day, 9, 2), u"李四"_s), &asked);
        QCOMPARE(asked, 3);
        QCOMPARE(journal.receipt(3), std::nullopt);
        QCOMPARE(Journal(m_path).receipt(3), std::nullopt);
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(2));
        const ReceiptRecord third = ShopReceipt(at(Day, 9, 3), u"王五"_s, 1);
        QCOMPARE(recordOrFail(journal, third), 3);
        QCOMPARE(Describe(journal.receipt(3)->record), Describe(third));
        verifySound(m_path);
        RawFile raw(m_path);
        QCOMPARE(raw.column(u"SELECT COUNT(*) FROM goods_lines WHERE receipt = 3"_s),
                 QStringList{u"1"_s});
    }

    // A reprint is kept with its time and queue; one that did not print is shown nowhere; one
    // of a receipt that does not exist is refused and the write lock is given back.
    void reprints()
    {
        Journal journal(m_path);
        recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s));
        recordOrFail(journal, ShopReceipt(at(Day, 9, 5), u"张三"_s));
        const RecordKey kept = journal.beginReprint(1, at(Day, 10, 0), u"Kitchen"_s);
        QCOMPARE(kept.kind, RecordKey::Kind::Reprint);
        QVERIFY(journal.unsettled().isEmpty());
        const RecordKey failed
            = journal.beginReprint(1, at(Day, 10, 30), u"PDF"_s, RecordState::Sending, u"t"_s);
        QCOMPARE(journal.unsettled().value(0).receipt, 1);
        journal.settle(failed, RecordState::Unprinted);
        reprint(journal, 1, at(Day.addDays(1), 8, 0));
        QCOMPARE(journal.reprints(1), (QList<ReprintRecord>{{at(Day, 10, 0), u"Kitchen"_s},
                                                            {at(Day.addDays(1), 8, 0), u"PDF"_s}}));
        QCOMPARE(journal.reprints(2), QList<ReprintRecord>());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(2));

        try {
            journal.beginReprint(7, at(Day, 11, 0), u"PDF"_s);
            QFAIL("a reprint of receipt 7 was begun");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), JournalErrors::NoSuchReceipt(m_path, 7));
            QCOMPARE(e.message(),
                     u"There is no receipt number 7 in the receipt journal "_s + m_path);
        }
        Journal other(m_path);
        QCOMPARE(recordOrFail(other, ShopReceipt(at(Day, 11, 0), u"李四"_s)), 3);
        verifySound(m_path);
    }

    // How the last prints ended, receipts and reprints together, newest first, every state
    // (the diagnostic report's list); only the newest `count`.
    void lastOutcomes()
    {
        Journal journal(m_path);
        QCOMPARE(journal.lastOutcomes(10), QList<PrintOutcome>());
        recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s));
        ReceiptRecord sending = ShopReceipt(at(Day, 9, 10), u"张三"_s);
        sending.state = RecordState::Sending;
        sending.queue = u"/dev/usb/lp0"_s;
        const RecordKey second = journal.beginReceipt(sending);
        journal.settle(second, RecordState::Unconfirmed);
        journal.beginReprint(1, at(Day, 9, 5), u"Kitchen"_s);
        recordOrFail(journal, ShopReceipt(at(Day, 9, 20), u"李四"_s));
        const QString queue = ShopReceipt(at(Day, 9, 0), u"张三"_s).queue;
        const QList<PrintOutcome> all{
            {at(Day, 9, 20), false, 3, queue, RecordState::Printed},
            {at(Day, 9, 10), false, 2, u"/dev/usb/lp0"_s, RecordState::Unconfirmed},
            {at(Day, 9, 5), true, 1, u"Kitchen"_s, RecordState::Printed},
            {at(Day, 9, 0), false, 1, queue, RecordState::Printed},
        };
        QCOMPARE(journal.lastOutcomes(10), all);
        QCOMPARE(journal.lastOutcomes(2), all.first(2));
    }

    // A folder that cannot be written: the error names the file in full, nothing is written,
    // and a journal already there stays as it was.
    void folderNotWritable_data()
    {
        QTest::addColumn<int>("receiptsBefore");
        QTest::addRow("no journal yet") << 0;
        QTest::addRow("journal with two receipts") << 2;
    }
    void folderNotWritable()
    {
        QFETCH(int, receiptsBefore);
        if (receiptsBefore > 0) {
            Journal journal(m_path);
            for (int i = 0; i < receiptsBefore; ++i)
                recordOrFail(journal, ShopReceipt(at(Day, 9, i), u"张三"_s));
        }
        const QStringList filesBefore = filesIn(m_dir->path());
        const QByteArray bytesBefore = readBytes(m_path);
        {
            ReadOnlyFolder readOnly(m_dir->path());
            if (!readOnly.ok())
                QSKIP(qPrintable(readOnly.why()));
            QCOMPARE(openAndRecordError(m_path), u"Unable to write to "_s + m_path);
            // Nor does it write through a relative path.
            const QString current = QDir::currentPath();
            const auto back = qScopeGuard([&] { QDir::setCurrent(current); });
            QVERIFY(QDir::setCurrent(m_dir->path()));
            QCOMPARE(openAndRecordError(u"receipts.db"_s), u"Unable to write to "_s + m_path);
        }
        QCOMPARE(filesIn(m_dir->path()), filesBefore);
        QCOMPARE(readBytes(m_path), bytesBefore);
        if (receiptsBefore > 0) {
            Journal journal(m_path);
            QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(receiptsBefore));
        }
    }

    // A full disk fails the record with the file's name, leaves no part of it, and the same
    // journal records again once there is room.
    void diskFull()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        const QByteArray mountPoint = m_dir->path().toLocal8Bit();
        if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=512k") != 0)
            QSKIP(
                qPrintable(u"cannot mount a tmpfs: "_s + QString::fromLocal8Bit(strerror(errno))));
        const auto unmount = qScopeGuard([&] { umount2(mountPoint.constData(), MNT_DETACH); });

        Journal journal(m_path);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s)), 1);
        const QString fillerPath = m_dir->filePath(u"filler"_s);
        {
            QFile filler(fillerPath);
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
        }

        ReceiptRecord big = ShopReceipt(at(Day, 9, 1), u"李四"_s);
        big.printedText += QString(100000, u'满');
        QCOMPARE(recordError(journal, big), u"Unable to write to "_s + m_path);
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(1));
        QCOMPARE(journal.receipt(2), std::nullopt);

        QVERIFY(QFile::remove(fillerPath));
        qint64 number = 0;
        QCOMPARE(recordError(journal, big, &number), QString());
        QCOMPARE(number, 2);
        QCOMPARE(journal.receipt(2)->record.printedText, big.printedText);
        verifySound(m_path);
    }

    // A program killed between writing a record and committing it leaves no part of the
    // record: the file is sound and the number is given again.
    void killedBeforeCommit_data()
    {
        QTest::addColumn<int>("receiptsBefore");
        QTest::addColumn<int>("textChars");
        QTest::addRow("killed while recording the first receipt") << 0 << 0;
        QTest::addRow("killed after three receipts") << 3 << 0;
        QTest::addRow("killed with a record bigger than the page cache") << 3 << 4000000;
    }
    void killedBeforeCommit()
    {
        QFETCH(int, receiptsBefore);
        QFETCH(int, textChars);
        if (receiptsBefore > 0) {
            Journal journal(m_path);
            for (int i = 0; i < receiptsBefore; ++i)
                recordOrFail(journal, ShopReceipt(at(Day, 9, i), u"张三"_s));
        }
        Helper helper;
        if (textChars > 0)
            helper.start({u"spill"_s, m_path, QString::number(textChars)});
        else
            helper.start({u"hold"_s, m_path, u"-1"_s});
        QCOMPARE(helper.line(), u"begun %1"_s.arg(receiptsBefore + 1));
        helper.process->kill(); // SIGKILL
        QVERIFY(helper.process->waitForFinished(10000));
        QCOMPARE(helper.process->exitStatus(), QProcess::CrashExit);
        // A record bigger than the page cache has had pages of it written to the log already:
        // what is there is not committed.
        if (textChars > 0)
            QVERIFY(QFileInfo(m_path + u"-wal"_s).size() > 1024 * 1024);

        verifySound(m_path);
        Journal journal(m_path);
        if (receiptsBefore > 0)
            QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(receiptsBefore));
        else
            QCOMPARE(journal.lastReceiptNumber(), std::nullopt);
        QCOMPARE(journal.receipt(receiptsBefore + 1), std::nullopt);
        QCOMPARE(journal.summary(QDate::currentDate()).receipts, 0);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 10, 0), u"李四"_s)), receiptsBefore + 1);
        RawFile raw(m_path);
        QCOMPARE(raw.column(u"SELECT COUNT(*) FROM goods_lines"_s),
                 QStringList{QString::number((receiptsBefore + 1) * 3)});
        QCOMPARE(raw.column(u"SELECT COUNT(*) FROM receipts WHERE operator = 'hold'"_s),
                 QStringList{u"0"_s});
        // Nor an entry in the chain.
        const ChainCheck check = journal.verifyChain();
        QVERIFY2(check.intact, qPrintable(check.problem));
        QCOMPARE(check.records, receiptsBefore + 1);
    }

    // Two programs recording at once, each holding the lock a few milliseconds as a print
    // would, starting on a file neither has created: every record is kept under a number of
    // its own, and the numbers run without a gap.
    void twoProgramsRecordAtOnce()
    {
        const int each = 40;
        Helper a, b;
        a.start({u"record"_s, m_path, QString::number(each), u"3"_s, u"A"_s});
        b.start({u"record"_s, m_path, QString::number(each), u"3"_s, u"B"_s});
        std::map<qint64, QString> numbers;
        for (auto [helper, name] : {std::pair{&a, u"A"_s}, std::pair{&b, u"B"_s}}) {
            QVERIFY(helper->process->waitForFinished(60000));
            QCOMPARE(helper->process->readAllStandardError(), QByteArray());
            QCOMPARE(helper->process->exitCode(), 0);
            const QList<QByteArray> lines = helper->process->readAllStandardOutput().split('\n');
            QCOMPARE(lines.size(), each + 1);
            for (int i = 0; i < each; ++i) {
                bool ok = false;
                const qint64 number = lines[i].toLongLong(&ok);
                QVERIFY(ok);
                QVERIFY2(numbers.emplace(number, name).second,
                         qPrintable(u"number %1 given twice"_s.arg(number)));
            }
        }
        QCOMPARE(qint64(numbers.size()), 2 * each);
        QCOMPARE(numbers.begin()->first, 1);
        QCOMPARE(numbers.rbegin()->first, 2 * each);

        verifySound(m_path);
        Journal journal(m_path);
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(2 * each));
        for (const auto &[number, name] : numbers) {
            const std::optional<StoredReceipt> stored = journal.receipt(number);
            QVERIFY(stored);
            QCOMPARE(stored->record.operatorName, name);
            QCOMPARE(stored->record.lines.size(), 3);
        }
        // Each write chained to the one before it, whichever program wrote it.
        const ChainCheck check = journal.verifyChain();
        QVERIFY2(check.intact, qPrintable(check.problem));
        QCOMPARE(check.records, 2 * each);
    }

    // Another program holding the write lock: a record waits for it up to the busy timeout,
    // then fails with the lock's error; a lock given up in time only delays it.
    void writeLockHeldByAnotherProgram_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("number");
        QTest::addRow("held past the busy timeout")
            << -1 << u"The receipt journal %1 is in use by another program"_s << qint64(0);
        QTest::addRow("held for a second") << 1000 << QString() << qint64(2);
    }
    void writeLockHeldByAnotherProgram()
    {
        QFETCH(int, holdMs);
        QFETCH(QString, error);
        QFETCH(qint64, number);
        Journal journal(m_path);
        Helper helper;
        helper.start({u"hold"_s, m_path, QString::number(holdMs)});
        QCOMPARE(helper.line(), u"begun 1"_s);

        QElapsedTimer waited;
        waited.start();
        qint64 got = 0;
        QCOMPARE(recordError(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s), &got),
                 error.isEmpty() ? error : error.arg(m_path));
        QCOMPARE(got, number);
        if (!error.isEmpty()) {
            // Not a speed figure: the error must come from the timeout, not from a refusal.
            QVERIFY2(waited.elapsed() >= Journal::BusyTimeoutMs - 100,
                     qPrintable(u"gave up after %1 ms"_s.arg(waited.elapsed())));
            // Reading goes on while the other program writes.
            QCOMPARE(journal.lastReceiptNumber(), std::nullopt);
            helper.process->kill();
            QVERIFY(helper.process->waitForFinished(10000));
            QCOMPARE(recordError(journal, ShopReceipt(at(Day, 9, 1), u"张三"_s), &got), QString());
            QCOMPARE(got, 1);
        } else {
            QCOMPARE(helper.line(), u"committed 1"_s);
            QCOMPARE(journal.receipt(1)->record.operatorName, u"hold"_s);
        }
        verifySound(m_path);
    }

    // A file of version 1, empty or not, is brought up to the latest version and used.
    void migratesVersion1_data()
    {
        QTest::addColumn<int>("receipts");
        QTest::addRow("empty") << 0;
        QTest::addRow("two receipts") << 2;
    }
    void migratesVersion1()
    {
        QFETCH(int, receipts);
        QVERIFY(createVersion1(m_path));
        QList<ReceiptRecord> old;
        for (int i = 0; i < receipts; ++i) {
            old.append(ShopReceipt(at(Day, 8, i), u"旧"_s, i + 1));
            QVERIFY(insertVersion1(m_path, i + 1, old.last()));
        }

        Journal journal(m_path);
        for (int i = 0; i < receipts; ++i)
            QCOMPARE(Describe(journal.receipt(i + 1)->record), Describe(old[i]));
        const ReceiptRecord record = ShopReceipt(at(Day, 9, 0), u"张三"_s);
        QCOMPARE(recordOrFail(journal, record), receipts + 1);
        QCOMPARE(Describe(journal.receipt(receipts + 1)->record), Describe(record));
        reprint(journal, receipts + 1, at(Day, 9, 30));
        QCOMPARE(journal.reprints(receipts + 1).size(), 1);
        QCOMPARE(journal.summary(Day).receipts, receipts + 1);

        RawFile raw(m_path);
        QCOMPARE(raw.column(u"PRAGMA user_version"_s), QStringList{u"5"_s});
        QCOMPARE(raw.column(u"PRAGMA journal_mode"_s), QStringList{u"wal"_s});
        QCOMPARE(
            raw.column(u"SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                       u"NULL ORDER BY name"_s),
            (QStringList{u"chain_by_record"_s, u"receipts_by_day"_s, u"receipts_sending"_s,
                         u"reprints_by_day"_s, u"reprints_by_receipt"_s, u"reprints_sending"_s}));
        // What older versions hold was printed.
        for (int i = 0; i < receipts; ++i)
            QCOMPARE(journal.receipt(i + 1)->record.state, RecordState::Printed);
    }

    // Files the journal must not touch: one of a newer version, one that is not a database,
    // another program's database, a journal whose first page is damaged. Each is refused with
    // its reason and left exactly as it was; all but the newer one as unusable, which the
    // program offers to set aside.
    void refusesFilesItCannotUse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<bool>("damagedJournal"); // a journal with its first page overwritten
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("unusable");
        QTest::addRow("newer version")
            << QByteArray()
            << QStringList{u"CREATE TABLE receipts (number INTEGER)"_s,
                           u"PRAGMA user_version = 6"_s}
            << false
            << u"The receipt journal %1 was written by a newer version of this program (journal "
               u"version 6; this version knows up to 5)"_s
            << false;
        QTest::addRow("not a database")
            << QByteArray("Receipt 1: 12.50\nReceipt 2: 3.00\n").repeated(200) << QStringList()
            << false << u"%1 is not a receipt journal"_s << true;
        QTest::addRow("another program's database")
            << QByteArray() << QStringList{u"CREATE TABLE notes (text TEXT)"_s} << false
            << u"%1 is not a receipt journal"_s << true;
        QTest::addRow("damaged journal") << QByteArray() << QStringList() << true
                                         << u"The receipt journal %1 is damaged"_s << true;
    }
    void refusesFilesItCannotUse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, sql);
        QFETCH(bool, damagedJournal);
        QFETCH(QString, error);
        QFETCH(bool, unusable);
        if (!bytes.isEmpty()) {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        } else if (damagedJournal) {
            QCOMPARE(openAndRecordError(m_path), QString());
            // The table list's page header, just past the file header.
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(100));
            QCOMPARE(file.write(QByteArray(8, '\xff')), 8);
        } else {
            RawFile raw(m_path);
            for (const QString &statement : sql)
                QVERIFY(raw.exec(statement));
        }
        const QByteArray before = readBytes(m_path);
        QCOMPARE(openAndRecordError(m_path), error.arg(m_path));
        QCOMPARE(readBytes(m_path), before);
        QCOMPARE(filesIn(m_dir->path()), QStringList{u"receipts.db"_s});
        bool refusedAsUnusable = false;
        try {
            Journal journal(m_path);
        } catch (const UnusableJournal &) {
            refusedAsUnusable = true;
        } catch (const XpError &) {
        }
        QCOMPARE(refusedAsUnusable, unusable);
    }

    // The dated name an unusable file is set aside under: beside it, never one in use, by the
    // file or by one of the companions SQLite would look for beside it.
    void asidePath_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("aside");
        QTest::addRow("free") << u"receipts.db"_s << QStringList()
                              << u"receipts-damaged-20261216-103000.db"_s;
        QTest::addRow("name taken")
            << u"receipts.db"_s << QStringList{u"receipts-damaged-20261216-103000.db"_s}
            << u"receipts-damaged-20261216-103000-2.db"_s;
        QTest::addRow("log of the name taken")
            << u"receipts.db"_s << QStringList{u"receipts-damaged-20261216-103000.db-wal"_s}
            << u"receipts-damaged-20261216-103000-2.db"_s;
        QTest::addRow("two taken")
            << u"receipts.db"_s
            << QStringList{u"receipts-damaged-20261216-103000.db"_s,
                           u"receipts-damaged-20261216-103000-2.db-journal"_s}
            << u"receipts-damaged-20261216-103000-3.db"_s;
        QTest::addRow("no suffix")
            << u"receipts"_s << QStringList() << u"receipts-damaged-20261216-103000"_s;
    }
    void asidePath()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, existing);
        QFETCH(QString, aside);
        for (const QString &name : existing) {
            QFile f(m_dir->filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(JournalFile::AsidePath(m_dir->filePath(file),
                                        QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0))),
                 m_dir->filePath(aside));
    }

    // The file and its companions move byte for byte; a new journal then starts under the
    // usual name.
    void setAsideMovesTheFileWithItsCompanions()
    {
        const QString aside = m_dir->filePath(u"receipts-damaged-20261216-103000.db"_s);
        const std::map<QString, QByteArray> files = {{u""_s, QByteArray("garbage\0\1\2", 10)},
                                                     {u"-wal"_s, QByteArray("log")},
                                                     {u"-shm"_s, QByteArray("index")}};
        for (const auto &[ending, bytes] : files) {
            QFile f(m_path + ending);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        JournalFile::SetAside(m_path, aside);
        for (const auto &[ending, bytes] : files) {
            QVERIFY2(!QFile::exists(m_path + ending), qPrintable(ending));
            QCOMPARE(readBytes(aside + ending), bytes);
        }
        QCOMPARE(openAndRecordError(m_path), QString());
        for (const auto &[ending, bytes] : files)
            QCOMPARE(readBytes(aside + ending), bytes);
    }

    // A file in the way, of the name itself or of a companion, stops the move with nothing
    // moved and nothing overwritten.
    void setAsideOverwritesNothing_data()
    {
        QTest::addColumn<QString>("inTheWay");
        QTest::addRow("the file") << u""_s;
        QTest::addRow("its log") << u"-wal"_s;
    }
    void setAsideOverwritesNothing()
    {
        QFETCH(QString, inTheWay);
        const QString aside = m_dir->filePath(u"receipts-damaged-20261216-103000.db"_s);
        const std::map<QString, QByteArray> files = {{m_path, QByteArray("garbage")},
                                                     {m_path + u"-wal"_s, QByteArray("log")},
                                                     {aside + inTheWay, QByteArray("kept")}};
        for (const auto &[path, bytes] : files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        try {
            JournalFile::SetAside(m_path, aside);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(),
                     u"The receipt journal %1 could not be moved to %2"_s.arg(m_path, aside));
        }
        for (const auto &[path, bytes] : files)
            QCOMPARE(readBytes(path), bytes);
        QCOMPARE(filesIn(m_dir->path()).size(), 3);
    }

    // A day's figures: each receipt printed that day once, reprints adding nothing to them,
    // other days and unprinted records left out; operators in the order of their first
    // receipt of the day.
    void daySummary()
    {
        Journal journal(m_path);
        const qint64 dayBefore
            = recordOrFail(journal, ShopReceipt(at(Day.addDays(-1), 23, 59, 59), u"张三"_s, 5));
        recordOrFail(journal, ShopReceipt(at(Day, 0, 0, 0), u"李四"_s, 1)); // 7.00
        const qint64 second
            = recordOrFail(journal, ShopReceipt(at(Day, 8, 15), u"张三"_s, 2)); // 31.00
        recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"李四"_s, 3));        // 43.80
        recordOrFail(journal, ShopReceipt(at(Day, 23, 59, 59), u"王五"_s, 0));  // 0.00
        recordOrFail(journal, ShopReceipt(at(Day.addDays(1), 0, 0, 0), u"张三"_s, 4));
        ReceiptRecord unprinted = ShopReceipt(at(Day, 12, 0), u"赵六"_s);
        unprinted.state = RecordState::Sending;
        journal.settle(journal.beginReceipt(unprinted), RecordState::Unprinted);
        reprint(journal, second, at(Day, 10, 0));
        reprint(journal, second, at(Day, 11, 0));
        reprint(journal, dayBefore, at(Day, 10, 30));
        reprint(journal, second, at(Day.addDays(1), 9, 0));

        DaySummary expected;
        expected.receipts = 4;
        expected.totalFen = 700 + 3100 + 4380 + 0;
        expected.reprints = 3;
        expected.operators = {{u"李四"_s, 2, 700 + 4380}, {u"张三"_s, 1, 3100}, {u"王五"_s, 1, 0}};
        const DaySummary summary = journal.summary(Day);
        QCOMPARE(summary.receipts, expected.receipts);
        QCOMPARE(summary.totalFen, expected.totalFen);
        QCOMPARE(summary.reprints, expected.reprints);
        QStringList operators;
        for (const OperatorTotal &t : summary.operators)
            operators.append(u"%1: %2, %3"_s.arg(t.operatorName).arg(t.receipts).arg(t.totalFen));
        QCOMPARE(operators, (QStringList{u"李四: 2, 5080"_s, u"张三: 1, 3100"_s, u"王五: 1, 0"_s}));
        QVERIFY(summary == expected);

        QCOMPARE(journal.summary(Day.addDays(-2)), DaySummary());
        const DaySummary next = journal.summary(Day.addDays(1));
        QCOMPARE(next.receipts, 1);
        QCOMPARE(next.reprints, 1);
    }

    // The day view: that day's receipts only, in number order, with the columns it names. The
    // storage's own names head them; the journal window gives them their headings.
    // A record is written before its job goes and settled after. Unprinted ones keep their
    // number and show nowhere; sending and unconfirmed ones count, marked in the day view.
    void statesSettleAndViews()
    {
        Journal journal(m_path);
        const auto withState = [&](int minute, RecordState state, const QString &title) {
            ReceiptRecord record = ShopReceipt(at(Day, 9, minute), u"张三"_s, 1);
            record.state = state;
            record.jobTitle = title;
            return journal.beginReceipt(record);
        };
        const RecordKey printed = withState(0, RecordState::Sending, u"xiaopiao-a"_s);
        const RecordKey failed = withState(1, RecordState::Sending, u"xiaopiao-b"_s);
        const RecordKey unknown = withState(2, RecordState::Sending, u"direct-c"_s);
        QCOMPARE(failed, (RecordKey{RecordKey::Kind::Receipt, 2}));

        const QList<UnsettledRecord> open = journal.unsettled();
        QCOMPARE(open.size(), 3);
        QCOMPARE(open[1].jobTitle, u"xiaopiao-b"_s);
        QCOMPARE(open[1].receipt, 2);

        journal.settle(printed, RecordState::Printed, 41);
        journal.settle(failed, RecordState::Unprinted);
        journal.settle(unknown, RecordState::Unconfirmed);
        QVERIFY(journal.unsettled().isEmpty());
        QCOMPARE(journal.receipt(1)->record.jobId, 41);
        QCOMPARE(journal.receipt(2)->record.state, RecordState::Unprinted);

        // The number of an unprinted receipt is not used again.
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 9, 3), u"李四"_s, 1)), 4);
        Journal other(m_path); // what another program sees
        QCOMPARE(other.lastReceiptNumber(), std::optional<qint64>(4));
        QCOMPARE(other.summary(Day).receipts, 3);

        QStringList numbersAndStates;
        for (const DayRow &row : journal.dayRows(Day))
            numbersAndStates.append(row.numberText() + u' ' + RecordStateWord(row.state));
        QCOMPARE(numbersAndStates,
                 (QStringList{u"1 printed"_s, u"3 unconfirmed"_s, u"4 printed"_s}));
        const QByteArray csv = journal.exportCsv(Day, Day);
        QCOMPARE(csv.count("\r\n"), 1 + 3); // the header and one goods line each

        // A receipt that never printed cannot be printed again; a reprint is settled too.
        QVERIFY_THROWS_EXCEPTION(XpError, journal.beginReprint(2, at(Day, 10, 0), u"PDF"_s));
        const RecordKey again
            = journal.beginReprint(1, at(Day, 10, 0), u"PDF"_s, RecordState::Sending, u"t"_s);
        QCOMPARE(again.kind, RecordKey::Kind::Reprint);
        QCOMPARE(journal.unsettled().size(), 1);
        QCOMPARE(journal.unsettled()[0].receipt, 1);
        journal.settle(again, RecordState::Unprinted);
        QCOMPARE(journal.reprints(1), QList<ReprintRecord>());
        QCOMPARE(journal.summary(Day).reprints, 0);
    }

    void dayView()
    {
        Journal journal(m_path);
        recordOrFail(journal, ShopReceipt(at(Day.addDays(-1), 23, 59, 59), u"张三"_s));
        recordOrFail(journal, ShopReceipt(at(Day, 9, 0, 5), u"李四"_s, 1));
        recordOrFail(journal, ShopReceipt(at(Day.addDays(1), 0, 0, 0), u"张三"_s));
        // A clock set back: the later number shows an earlier time, and the view keeps the
        // numbers' order.
        recordOrFail(journal, ShopReceipt(at(Day, 8, 30), u"王五"_s, 0));
        reprint(journal, 1, at(Day, 10, 0));

        const QList<DayRow> rows = journal.dayRows(Day);
        QCOMPARE(rowsOf(rows), (QStringList{u"2|09:00:05|李四|1|7.00|printed"_s,
                                            u"4|08:30:00|王五|0|0.00|printed"_s}));
        // Every field by its name: the till's own receipts name no till.
        QCOMPARE(rows.first(),
                 (DayRow{0, 2, u"09:00:05"_s, u"李四"_s, 1, u"7.00"_s, RecordState::Printed}));
        QCOMPARE(rows.first().ref(), (ReceiptRef{0, 2}));
        QCOMPARE(rows.first().numberText(), u"2"_s);

        QCOMPARE(journal.dayRows(Day.addDays(5)), QList<DayRow>());
    }

    // An unconfirmed receipt shows whether a reprint of it came out; an unconfirmed or
    // unprinted reprint does not count.
    void dayViewKnowsAReprintCameOut()
    {
        Journal journal(m_path);
        for (int i = 0; i < 3; ++i) {
            ReceiptRecord r = ShopReceipt(at(Day, 9, i), u"李四"_s, 1);
            r.state = RecordState::Unconfirmed;
            recordOrFail(journal, r);
        }
        journal.beginReprint(1, at(Day, 10, 0), u"PDF"_s);
        journal.beginReprint(2, at(Day, 10, 1), u"PDF"_s, RecordState::Unconfirmed);
        const RecordKey failed
            = journal.beginReprint(3, at(Day, 10, 2), u"PDF"_s, RecordState::Sending);
        journal.settle(failed, RecordState::Unprinted);
        QList<bool> reprinted;
        for (const DayRow &row : journal.dayRows(Day))
            reprinted.append(row.reprinted);
        QCOMPARE(reprinted, (QList<bool>{true, false, false}));
    }

    // A day of more rows than a view's model would fetch at once: all are read and no read is
    // left open, so this connection records after another has written meanwhile.
    void dayViewLeavesNoReadOpen()
    {
        const int count = 300;
        Journal journal(m_path);
        for (int i = 0; i < count; ++i)
            recordOrFail(journal,
                         ShopReceipt(QDateTime(Day, QTime(8, 0).addSecs(i)), u"张三"_s, 1));
        QCOMPARE(journal.dayRows(Day).size(), count);

        Journal other(m_path);
        QCOMPARE(recordOrFail(other, ShopReceipt(at(Day, 12, 0), u"李四"_s)), count + 1);
        qint64 number = 0;
        QCOMPARE(recordError(journal, ShopReceipt(at(Day, 12, 1), u"张三"_s), &number), QString());
        QCOMPARE(number, count + 2);
    }

    // The export parses back, as a spreadsheet reads it, into the records of the days asked
    // for: one row per goods line, a receipt without goods as one row.
    void csvExport()
    {
        Journal journal(m_path);
        QList<std::pair<qint64, ReceiptRecord>> inRange;
        recordOrFail(journal, ShopReceipt(at(Day.addDays(-1), 23, 59, 59), u"张三"_s));

        ReceiptRecord tricky = ShopReceipt(at(Day, 0, 0), u"Li, \"Four\""_s, 4);
        tricky.lines[0].cells[GoodsLine::Name] = u"奶茶, 大杯"_s;
        tricky.lines[1].cells[GoodsLine::Name] = u"说明 \"特价\""_s;
        tricky.lines[2].cells[GoodsLine::Name] = u"两行\n第二行"_s;
        tricky.lines[3].cells[GoodsLine::Name] = u"三行\r\n第二行\r第三行"_s;
        tricky.merchantName = u"墨梭,茶社"_s;
        tricky.queue = u"\"PDF\""_s;
        for (const ReceiptRecord &r : {tricky, ShopReceipt(at(Day, 9, 0), u"王五"_s, 0),
                                       ShopReceipt(at(Day.addDays(1), 23, 59, 59), u"李四"_s, 2)})
            inRange.append({recordOrFail(journal, r), r});
        recordOrFail(journal, ShopReceipt(at(Day.addDays(2), 0, 0), u"张三"_s));
        reprint(journal, 2, at(Day, 12, 0));

        const QByteArray csv = journal.exportCsv(Day, Day.addDays(1));
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!csv.mid(3).startsWith("\xEF\xBB\xBF"));
        const std::optional<QList<QStringList>> rows = parseCsv(QString::fromUtf8(csv.mid(3)));
        QVERIFY2(rows, csv.constData());
        QList<QStringList> expected{CsvHeader};
        for (const auto &[number, record] : inRange)
            expected += csvRowsOf(number, record, recordHash(m_path, number));
        QCOMPARE(rows->size(), expected.size());
        for (qsizetype i = 0; i < rows->size(); ++i)
            QCOMPARE(rows->at(i), expected[i]);

        // Days without receipts give no header-only file but the reason.
        try {
            journal.exportCsv(Day.addDays(10), Day.addDays(20));
            QFAIL("days without receipts were exported");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"There are no receipts from 2024/05/27 to 2024/06/06"_s);
        }
        QVERIFY_THROWS_EXCEPTION(XpError, journal.exportCsv(Day.addDays(2), Day.addDays(1)));
    }

    // Each field as RFC 4180 writes it: quoted only when it holds a comma, a quote or a line
    // break, quotes doubled.
    void csvField_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("written");
        QTest::addRow("plain") << u"绿茶"_s << u"绿茶"_s;
        QTest::addRow("blanks kept bare") << u" 绿 茶 "_s << u" 绿 茶 "_s;
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("comma") << u"茶,大"_s << u"\"茶,大\""_s;
        QTest::addRow("quote") << u"5\" 管"_s << u"\"5\"\" 管\""_s;
        QTest::addRow("line feed") << u"a\nb"_s << u"\"a\nb\""_s;
        QTest::addRow("carriage return") << u"a\rb"_s << u"\"a\rb\""_s;
        // What a spreadsheet would run as a formula stays text.
        QTest::addRow("formula") << u"=HYPERLINK(\"http://x\",\"y\")"_s
                                 << u"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""_s;
        QTest::addRow("plus") << u"+86 茶"_s << u"\"'+86 茶\""_s;
        QTest::addRow("minus") << u"-5"_s << u"\"'-5\""_s;
        QTest::addRow("at") << u"@SUM(A1)"_s << u"\"'@SUM(A1)\""_s;
        QTest::addRow("tab first") << u"\t=1"_s << u"\"'\t=1\""_s;
        QTest::addRow("carriage return first") << u"\r=1"_s << u"\"'\r=1\""_s;
        QTest::addRow("equals inside") << u"a=b"_s << u"a=b"_s;
        QTest::addRow("apostrophe first") << u"'s 茶"_s << u"\"'s 茶\""_s;
    }
    void csvField()
    {
        QFETCH(QString, product);
        QFETCH(QString, written);
        Journal journal(m_path);
        ReceiptRecord r = ShopReceipt(at(Day, 9, 0), u"张三"_s, 1);
        r.lines[0].cells[GoodsLine::Name] = product;
        recordOrFail(journal, r);
        const QString row
            = u"1,2024-05-17,09:00:00,PDF,张三,星光咖啡馆,%1,3.50,2.00,7.00,7.00,已打印,%2\r\n"_s;
        const QString hash = recordHash(m_path, 1);
        QCOMPARE(hash.size(), 64);
        const QString text = CsvHeader.join(u',') + u"\r\n"_s + row.arg(written, hash);
        QCOMPARE(journal.exportCsv(Day, Day), "\xEF\xBB\xBF" + text.toUtf8());
    }

    // The operator's and merchant's names are protected as the product's are; the figures,
    // date and time stay as they are, so that the spreadsheet can sum them.
    void csvNamesStayTextFiguresStayNumbers()
    {
        Journal journal(m_path);
        ReceiptRecord r = ShopReceipt(at(Day, 9, 0), u"-张三"_s, 1);
        r.merchantName = u"=店"_s;
        r.queue = u"@PDF"_s;
        recordOrFail(journal, r);
        const QString text
            = CsvHeader.join(u',')
              + u"\r\n1,2024-05-17,09:00:00,\"'@PDF\",\"'-张三\",\"'=店\",康师傅冰红茶,3.50,2.00,7.00,7.00,已打印,"_s
              + recordHash(m_path, 1) + u"\r\n"_s;
        QCOMPARE(QString::fromUtf8(journal.exportCsv(Day, Day).mid(3)), text);
    }

    // A picture is kept once however many receipts print it, read back byte for byte; a
    // receipt whose writing failed leaves its pictures out.
    void picturesAreKeptOnce()
    {
        Journal journal(m_path);
        ReceiptRecord first = ShopReceipt(at(Day, 9, 0), u"张三"_s);
        first.pictures = {Logo};
        ReceiptRecord second = ShopReceipt(at(Day, 9, 1), u"张三"_s);
        second.pictures = {Stamp, Logo};
        recordOrFail(journal, first);
        recordOrFail(journal, second);
        const JournalPicture dropped = pictureOf("dropped");
        ReceiptRecord third = ShopReceipt(at(Day, 9, 2), u"张三"_s);
        third.pictures = {dropped};
        failWriting(journal, third);
        QCOMPARE(journal.picture(Logo.hash), Logo.png);
        QCOMPARE(journal.picture(Stamp.hash), Stamp.png);
        QCOMPARE(journal.picture(dropped.hash), std::nullopt);
        QCOMPARE(journal.picture(QString()), std::nullopt);
        Journal other(m_path);
        QCOMPARE(other.picture(Stamp.hash), Stamp.png);
        RawFile raw(m_path);
        QStringList hashes{Logo.hash, Stamp.hash};
        hashes.sort();
        QCOMPARE(raw.column(u"SELECT hash FROM pictures ORDER BY hash"_s), hashes);
    }

    // The printed text may carry the receipt's number, chosen under the write lock: another
    // program's receipt in between moves it on, and the text kept is the one made for it.
    void printedTextCarriesTheNumber()
    {
        Journal journal(m_path);
        recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s));
        Journal other(m_path);
        recordOrFail(other, ShopReceipt(at(Day, 9, 1), u"李四"_s));
        QList<qint64> asked;
        const auto textFor = [&](qint64 number) {
            asked.append(number);
            return u"  小票号:%1\n"_s.arg(number, 6, 10, QLatin1Char('0'));
        };
        // A write that fails once the text is made leaves the number to the next one.
        QVERIFY_THROWS_EXCEPTION(XpError,
                                 journal.beginReceipt(ShopReceipt(at(Day, 9, 2), u"张三"_s),
                                                      [&](qint64 number) -> QString {
                                                          textFor(number);
                                                          throw XpError(u"no text"_s);
                                                      }));
        const RecordKey key = journal.beginReceipt(ShopReceipt(at(Day, 9, 3), u"张三"_s), textFor);
        QCOMPARE(key.id, 3);
        QCOMPARE(asked, (QList<qint64>{3, 3}));
        QCOMPARE(journal.receipt(3)->record.printedText, u"  小票号:000003\n"_s);
        QVERIFY(journal.verifyChain().intact);
    }

    // Every event is in the chain, in the order written, a failed write leaving none; such a
    // journal verifies intact, through this journal and another program's, and goes on
    // recording after a check.
    void intactJournalVerifies()
    {
        Journal journal(m_path);
        recordEveryKind(journal);
        QCOMPARE(chainOf(m_path),
                 (QStringList{u"receipt 1 record printed 0"_s, u"receipt 2 record sending 0"_s,
                              u"receipt 2 settle printed 41"_s, u"receipt 3 record printed 0"_s,
                              u"reprint 1 record sending 0"_s, u"reprint 1 settle printed 7"_s,
                              u"receipt 4 record sending 0"_s, u"receipt 4 settle unconfirmed 0"_s,
                              u"receipt 5 record sending 0"_s, u"receipt 5 settle unprinted 0"_s,
                              u"reprint 2 record printed 0"_s}));
        QList<std::pair<qint64, qint64>> calls;
        const ChainCheck check = journal.verifyChain([&](qint64 done, qint64 total) {
            calls.append({done, total});
            return true;
        });
        QVERIFY(check.intact);
        QCOMPARE(check.problem, QString());
        QCOMPARE(check.records, 7);
        QVERIFY(!check.stopped);
        QCOMPARE(calls.last(), (std::pair<qint64, qint64>(11, 11)));

        Journal other(m_path);
        QVERIFY(other.verifyChain().intact);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 12, 0), u"张三"_s)), 6);
        QCOMPARE(recordOrFail(other, ShopReceipt(at(Day, 12, 1), u"李四"_s)), 7);
        const ChainCheck after = other.verifyChain();
        QVERIFY2(after.intact, qPrintable(after.problem));
        QCOMPARE(after.records, 9);
        verifySound(m_path);
    }

    // Whatever is changed in the file outside this program is found, and the first problem in
    // the chain's order is named.
    void tamperingIsFound_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QString>("problem");
        const QString changed = u"Receipt %1 was changed after it was recorded."_s;
        const QString reprintChanged
            = u"A reprint of receipt %1 (id %2) was changed after it was recorded."_s;
        QTest::addRow("printed text edited")
            << QStringList{u"UPDATE receipts SET printed_text = replace(printed_text, '43.80', "
                           u"'4.38') WHERE number = 1"_s}
            << changed.arg(1);
        QTest::addRow("total in fen edited")
            << QStringList{u"UPDATE receipts SET total_fen = 100 WHERE number = 3"_s}
            << changed.arg(3);
        QTest::addRow("goods line's amount edited")
            << QStringList{u"UPDATE goods_lines SET amount = '0.01' WHERE receipt = 2 AND "
                           u"position = 1"_s}
            << changed.arg(2);
        QTest::addRow("goods line deleted")
            << QStringList{u"DELETE FROM goods_lines WHERE receipt = 3 AND position = 3"_s}
            << changed.arg(3);
        QTest::addRow("goods line added")
            << QStringList{u"INSERT INTO goods_lines VALUES (1, 3, '茶', '1.00', '1.00', "
                           u"'1.00')"_s}
            << changed.arg(1);
        QTest::addRow("receipt deleted with its goods lines")
            << QStringList{u"DELETE FROM goods_lines WHERE receipt = 3"_s,
                           u"DELETE FROM receipts WHERE number = 3"_s}
            << u"Receipt 3 is missing from the receipt journal."_s;
        QTest::addRow("last receipt deleted")
            << QStringList{u"DELETE FROM goods_lines WHERE receipt = 5"_s,
                           u"DELETE FROM receipts WHERE number = 5"_s}
            << u"Receipt 5 is missing from the receipt journal."_s;
        QTest::addRow("reprint deleted")
            << QStringList{u"DELETE FROM reprints WHERE id = 1"_s}
            << u"A reprint (id 1) is missing from the receipt journal."_s;
        QTest::addRow("reprint's queue edited")
            << QStringList{u"UPDATE reprints SET queue = 'Kitchen' WHERE id = 2"_s}
            << reprintChanged.arg(3).arg(2);
        QTest::addRow("entry of the chain deleted")
            << QStringList{u"DELETE FROM chain WHERE seq = 3"_s}
            << u"Entry 3 of the receipt journal's history is missing."_s;
        QTest::addRow("first entry of the chain deleted")
            << QStringList{u"DELETE FROM chain WHERE seq = 1"_s}
            << u"Entry 1 of the receipt journal's history is missing."_s;
        QTest::addRow("two receipts swapped")
            << QStringList{u"UPDATE receipts SET number = -number WHERE number IN (1, 3)"_s,
                           u"UPDATE goods_lines SET receipt = -receipt WHERE receipt IN (1, 3)"_s,
                           u"UPDATE receipts SET number = 4 - abs(number) WHERE number < 0"_s,
                           u"UPDATE goods_lines SET receipt = 4 - abs(receipt) WHERE receipt < 0"_s}
            << changed.arg(1);
        QTest::addRow("unconfirmed receipt made printed")
            << QStringList{u"UPDATE receipts SET state = 'printed' WHERE number = 4"_s}
            << changed.arg(4);
        QTest::addRow("unprinted receipt made printed")
            << QStringList{u"UPDATE receipts SET state = 'printed' WHERE number = 5"_s}
            << changed.arg(5);
        QTest::addRow("job id edited")
            << QStringList{u"UPDATE receipts SET job_id = 42 WHERE number = 2"_s} << changed.arg(2);
        QTest::addRow("reprint made unprinted")
            << QStringList{u"UPDATE reprints SET state = 'unprinted' WHERE id = 2"_s}
            << reprintChanged.arg(3).arg(2);
        QTest::addRow("receipt inserted by hand")
            << QStringList{u"INSERT INTO receipts (number, day, time, queue, operator, merchant, "
                           u"total, total_fen, line_count, printed_text) VALUES (6, '2024-05-17', "
                           u"'12:00:00', 'PDF', '张三', '星光咖啡馆', '1.00', 100, 0, '')"_s}
            << u"Receipt 6 was added to the receipt journal outside this program."_s;
        QTest::addRow("reprint inserted by hand")
            << QStringList{u"INSERT INTO reprints (id, receipt, day, time, queue) VALUES (3, 1, "
                           u"'2024-05-17', '12:00:00', 'PDF')"_s}
            << u"A reprint of receipt 1 (id 3) was added to the receipt journal outside this "
               u"program."_s;
        QTest::addRow("goods lines of no receipt")
            << QStringList{u"INSERT INTO goods_lines VALUES (9, 0, '茶', '1.00', '1.00', "
                           u"'1.00')"_s}
            << u"Receipt 9 was added to the receipt journal outside this program."_s;
        QTest::addRow("picture's bytes edited")
            << QStringList{u"UPDATE pictures SET data = X'89504E47' WHERE hash = '%1'"_s.arg(
                   Stamp.hash)}
            << u"The picture %1 in the receipt journal was changed after it was recorded."_s.arg(
                   Stamp.hash);
        QTest::addRow("entry's state edited")
            << QStringList{u"UPDATE chain SET state = 'printed' WHERE seq = 8"_s} << changed.arg(4);
        QTest::addRow("state edited in the row and its entry")
            << QStringList{u"UPDATE receipts SET state = 'printed' WHERE number = 5"_s,
                           u"UPDATE chain SET state = 'printed' WHERE seq = 10"_s}
            << changed.arg(5);
        QTest::addRow("entry's hash replaced")
            << QStringList{u"UPDATE chain SET hash = zeroblob(32) WHERE seq = 1"_s}
            << changed.arg(1);
        QTest::addRow("entry of an unknown kind")
            << QStringList{u"UPDATE chain SET kind = 'refund' WHERE seq = 11"_s}
            << u"Entry 11 of the receipt journal's history was changed."_s;
        QTest::addRow("two changes, the earlier named")
            << QStringList{u"UPDATE receipts SET operator = '李四' WHERE number = 3"_s,
                           u"UPDATE receipts SET total_fen = 1 WHERE number = 1"_s}
            << changed.arg(1);
        // Receipt 2's state is that of entry 3, before receipt 3's record (entry 4).
        QTest::addRow("a state before a content")
            << QStringList{u"UPDATE receipts SET operator = '李四' WHERE number = 3"_s,
                           u"UPDATE receipts SET state = 'unconfirmed' WHERE number = 2"_s}
            << changed.arg(2);
        QTest::addRow("a content before a state")
            << QStringList{u"UPDATE receipts SET operator = '李四' WHERE number = 1"_s,
                           u"UPDATE receipts SET state = 'printed' WHERE number = 4"_s}
            << changed.arg(1);
    }
    void tamperingIsFound()
    {
        QFETCH(QStringList, sql);
        QFETCH(QString, problem);
        {
            Journal journal(m_path);
            recordEveryKind(journal);
            QVERIFY(journal.verifyChain().intact);
        }
        {
            RawFile raw(m_path);
            for (const QString &statement : sql)
                QVERIFY(raw.exec(statement));
        }
        Journal journal(m_path);
        const ChainCheck check = journal.verifyChain();
        QCOMPARE(check.problem, problem);
        QVERIFY(!check.intact);
        QVERIFY(!check.stopped);
    }

    // The chain's hashes are those of the stored form: a journal written now verifies with
    // every later version of the program. The export's check column is the record's hash.
    void chainFollowsTheStoredForm()
    {
        Journal journal(m_path);
        ReceiptRecord r = ShopReceipt(at(Day, 9, 30, 15), u"张三"_s, 2);
        r.state = RecordState::Sending;
        r.jobTitle = u"xiaopiao-1"_s;
        journal.settle(journal.beginReceipt(r), RecordState::Printed, 41);
        reprint(journal, 1, at(Day, 10, 0));

        QByteArray receiptForm = eventHead(u"record"_s, u"receipt"_s, 1) + integerField(1);
        for (const QString &text :
             {u"2024-05-17"_s, u"09:30:15"_s, u"PDF"_s, u"张三"_s, u"星光咖啡馆"_s, u"31.00"_s})
            receiptForm += textField(text);
        receiptForm += integerField(3100) + integerField(2) + textField(r.printedText)
                       + textField(u"xiaopiao-1"_s) + integerField(2);
        for (int i = 0; i < 2; ++i) {
            receiptForm += integerField(i);
            for (const QString &cell : r.lines[i].cells)
                receiptForm += textField(cell);
        }
        receiptForm += textField(u"sending"_s) + integerField(0);
        const QByteArray first = sha256(QByteArray(32, '\0') + receiptForm);
        const QByteArray second = sha256(first + eventHead(u"settle"_s, u"receipt"_s, 1)
                                         + textField(u"printed"_s) + integerField(41));
        QByteArray reprintForm
            = eventHead(u"record"_s, u"reprint"_s, 1) + integerField(1) + integerField(1);
        for (const QString &text :
             {u"2024-05-17"_s, u"10:00:00"_s, u"PDF"_s, QString(), u"printed"_s})
            reprintForm += textField(text);
        reprintForm += integerField(0);
        const QByteArray third = sha256(second + reprintForm);

        RawFile raw(m_path);
        QCOMPARE(
            raw.column(u"SELECT lower(hex(hash)) FROM chain ORDER BY seq"_s),
            (QStringList{QString::fromLatin1(first.toHex()), QString::fromLatin1(second.toHex()),
                         QString::fromLatin1(third.toHex())}));
        const QByteArray csv = journal.exportCsv(Day, Day);
        QVERIFY(
            csv.endsWith(",31.00,\xE5\xB7\xB2\xE6\x89\x93\xE5\x8D\xB0," + first.toHex() + "\r\n"));
    }

    // A version-3 journal comes into the chain whole: every row kept, one record event each
    // with its state and job, receipts in number order and reprints in id order merged by
    // time (the clock set back once). It verifies intact, and a change to it after is found.
    void migratesVersion3IntoTheChain()
    {
        QVERIFY(createVersion3(m_path));
        const QList<ReceiptRecord> old
            = {ShopReceipt(at(Day, 8, 0), u"旧"_s, 1), ShopReceipt(at(Day, 8, 10), u"旧"_s, 2),
               ShopReceipt(at(Day, 8, 5), u"旧"_s, 3), ShopReceipt(at(Day, 8, 30), u"旧"_s, 0)};
        for (qsizetype i = 0; i < old.size(); ++i)
            QVERIFY(insertVersion1(m_path, i + 1, old[i]));
        {
            RawFile raw(m_path);
            QVERIFY(raw.exec(u"UPDATE receipts SET state = 'unprinted', job_id = 12, job_title "
                             u"= 'xiaopiao-3' WHERE number = 3"_s));
            QVERIFY(raw.exec(u"UPDATE receipts SET state = 'sending', job_title = 't' WHERE "
                             u"number = 4"_s));
            QVERIFY(raw.exec(u"INSERT INTO reprints VALUES (1, 1, '2024-05-17', '08:10:00', "
                             u"'PDF', 'printed', '', 5)"_s));
            QVERIFY(raw.exec(u"INSERT INTO reprints VALUES (2, 2, '2024-05-17', '08:40:00', "
                             u"'Kitchen', 'unconfirmed', 'r', 0)"_s));
        }

        Journal journal(m_path);
        QCOMPARE(
            chainOf(m_path),
            (QStringList{u"receipt 1 record printed 0"_s, u"receipt 2 record printed 0"_s,
                         u"receipt 3 record unprinted 12"_s, u"reprint 1 record printed 5"_s,
                         u"receipt 4 record sending 0"_s, u"reprint 2 record unconfirmed 0"_s}));
        for (qsizetype i = 0; i < old.size(); ++i)
            QCOMPARE(Describe(journal.receipt(i + 1)->record), Describe(old[i]));
        QCOMPARE(journal.receipt(3)->record.jobId, 12);
        QCOMPARE(journal.reprints(1), (QList<ReprintRecord>{{at(Day, 8, 10), u"PDF"_s}}));
        QCOMPARE(journal.unsettled().size(), 1);
        const ChainCheck check = journal.verifyChain();
        QVERIFY2(check.intact, qPrintable(check.problem));
        QCOMPARE(check.records, 6);

        journal.settle({RecordKey::Kind::Receipt, 4}, RecordState::Printed, 9);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 9, 0), u"张三"_s)), 5);
        QVERIFY(journal.verifyChain().intact);
        {
            RawFile raw(m_path);
            QVERIFY(raw.exec(u"UPDATE goods_lines SET product = '茶' WHERE receipt = 2"_s));
        }
        QCOMPARE(journal.verifyChain().problem, u"Receipt 2 was changed after it was recorded."_s);
    }

    // What the shop server gets: the events after a point, a batch at a time, with the rows
    // their 'record' events wrote as they were then (a later settlement is an event of its
    // own), and nothing of the events outside the batch.
    void eventsForTheShop_data()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<qint64>>("seqs");
        QTest::addColumn<QStringList>("receipts"); // "number state job"
        QTest::addColumn<QStringList>("lines");    // "receipt/position"
        QTest::addColumn<QStringList>("reprints"); // "id of receipt state job"
        QTest::addRow("all") << qint64(0) << 100 << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}
                             << QStringList{u"1 printed 0"_s, u"2 sending 0"_s, u"3 printed 0"_s,
                                            u"4 sending 0"_s, u"5 sending 0"_s}
                             << QStringList{u"1/0"_s, u"1/1"_s, u"1/2"_s, u"2/0"_s,
                                            u"2/1"_s, u"3/0"_s, u"3/1"_s, u"3/2"_s,
                                            u"3/3"_s, u"4/0"_s, u"5/0"_s}
                             << QStringList{u"1 of 1 sending 0"_s, u"2 of 3 printed 0"_s};
        QTest::addRow("the first batch")
            << qint64(0) << 3 << QList<qint64>{1, 2, 3}
            << QStringList{u"1 printed 0"_s, u"2 sending 0"_s}
            << QStringList{u"1/0"_s, u"1/1"_s, u"1/2"_s, u"2/0"_s, u"2/1"_s} << QStringList{};
        QTest::addRow("a batch of settlements and a reprint")
            << qint64(4) << 3 << QList<qint64>{5, 6, 7} << QStringList{u"4 sending 0"_s}
            << QStringList{u"4/0"_s} << QStringList{u"1 of 1 sending 0"_s};
        QTest::addRow("nothing after the last") << qint64(11) << 100 << QList<qint64>{}
                                                << QStringList{} << QStringList{} << QStringList{};
    }
    void eventsForTheShop()
    {
        QFETCH(qint64, after);
        QFETCH(int, limit);
        QFETCH(QList<qint64>, seqs);
        QFETCH(QStringList, receipts);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, reprints);
        Journal journal(m_path);
        recordEveryKind(journal);
        const JournalEvents batch = journal.eventsAfter(after, limit);

        QList<qint64> shownSeqs;
        for (const SyncEvent &e : batch.events) {
            shownSeqs.append(e.seq);
            QCOMPARE(e.hash, journal.eventHash(e.seq).value_or(QByteArray()));
        }
        QCOMPARE(shownSeqs, seqs);
        QStringList shownReceipts;
        for (const SyncReceipt &r : batch.receipts)
            shownReceipts.append(u"%1 %2 %3"_s.arg(r.number).arg(r.state).arg(r.jobId));
        QCOMPARE(shownReceipts, receipts);
        QStringList shownLines;
        for (const SyncGoodsLine &g : batch.goodsLines)
            shownLines.append(u"%1/%2"_s.arg(g.receipt).arg(g.position));
        QCOMPARE(shownLines, lines);
        QStringList shownReprints;
        for (const SyncReprint &p : batch.reprints) {
            shownReprints.append(
                u"%1 of %2 %3 %4"_s.arg(p.id).arg(p.receipt).arg(p.state).arg(p.jobId));
        }
        QCOMPARE(shownReprints, reprints);
    }

    // Every field of the rows by its name, as the journal holds it.
    void eventRowsCarryEveryField()
    {
        Journal journal(m_path);
        recordEveryKind(journal);
        const JournalEvents batch = journal.eventsAfter(1, 4);
        QCOMPARE(batch.events.first(), (SyncEvent{2, u"receipt"_s, 2, u"record"_s, u"sending"_s, 0,
                                                  *journal.eventHash(2)}));
        QCOMPARE(batch.events.at(1), (SyncEvent{3, u"receipt"_s, 2, u"settle"_s, u"printed"_s, 41,
                                                *journal.eventHash(3)}));
        const ReceiptRecord second = journal.receipt(2)->record;
        QCOMPARE(batch.receipts.first(),
                 (SyncReceipt{2, u"2024-05-17"_s, u"09:05:00"_s, u"PDF"_s, u"李四"_s,
                              u"星光咖啡馆"_s, u"31.00"_s, 3100, 2, second.printedText,
                              u"xiaopiao-5"_s, u"sending"_s, 0}));
        QCOMPARE(batch.goodsLines.first(),
                 (SyncGoodsLine{2, 0, second.lines[0].cells[GoodsLine::Name],
                                second.lines[0].cells[GoodsLine::UnitPrice],
                                second.lines[0].cells[GoodsLine::Quantity],
                                second.lines[0].cells[GoodsLine::Amount]}));
        QCOMPARE(batch.reprints.first(), (SyncReprint{1, 1, u"2024-05-17"_s, u"10:00:00"_s,
                                                      u"PDF"_s, u"again"_s, u"sending"_s, 0}));
    }

    // The till's book is its journal read through the window's interface, and its opener a
    // connection of its own to the same file.
    void tillBookReadsTheJournal()
    {
        Journal journal(m_path);
        recordEveryKind(journal);
        const TillBook book(journal);
        QCOMPARE(book.dayRows(Day), journal.dayRows(Day));
        QCOMPARE(book.dayRows(Day).size(), 4); // receipt 5 unprinted
        const std::optional<ShownReceipt> first = book.receipt({0, 1});
        QVERIFY(first);
        QCOMPARE(first->printedText, journal.receipt(1)->record.printedText);
        QCOMPARE(first->reprints, journal.reprints(1));
        QCOMPARE(first->reprints.size(), 1);
        QCOMPARE(book.receipt({0, 99}), std::nullopt);
        QCOMPARE(book.picture(Logo.hash), std::optional<QByteArray>(Logo.png));
        QCOMPARE(book.summary(Day), (BookDaySummary{{}, journal.summary(Day)}));
        QCOMPARE(book.exportCsv(Day, Day), journal.exportCsv(Day, Day));

        const BookCheck intact = book.verify();
        QVERIFY(intact.intact());
        QCOMPARE(intact.records, std::optional<qint64>(7));
        const BookCheck stopped = book.verify([](qint64, qint64) { return false; });
        QVERIFY(stopped.stopped);
        QCOMPARE(stopped.problems, QStringList());

        const std::unique_ptr<ReceiptBook> other = book.opener()();
        QCOMPARE(other->dayRows(Day), journal.dayRows(Day));
        {
            RawFile raw(m_path);
            QVERIFY(raw.exec(u"UPDATE receipts SET total = '0.01' WHERE number = 3"_s));
        }
        const BookCheck altered = other->verify();
        QVERIFY(!altered.intact());
        QVERIFY(!altered.stopped);
        QCOMPARE(altered.problems, QStringList{u"Receipt 3 was changed after it was recorded."_s});
    }

    // Progress comes every few thousand events up to the total, the chain's length; returning
    // false stops the check with no verdict, and the journal records on.
    void progressAndStopping()
    {
        const qint64 count = 10000;
        QVERIFY(createVersion3(m_path));
        {
            RawFile raw(m_path);
            QVERIFY(raw.exec(u"BEGIN"_s));
            for (qint64 number = 1; number <= count; ++number) {
                QVERIFY(raw.exec(u"INSERT INTO receipts (number, day, time, queue, operator, "
                                 u"merchant, total, total_fen, line_count, printed_text) VALUES "
                                 u"(?, '2024-05-17', '09:00:00', 'PDF', '张三', '星光', '1.00', "
                                 u"100, 0, 'text')"_s,
                                 {number}));
            }
            QVERIFY(raw.exec(u"COMMIT"_s));
        }
        Journal journal(m_path);
        QList<qint64> done;
        const ChainCheck whole = journal.verifyChain([&](qint64 d, qint64 total) {
            done.append(d);
            return total == count;
        });
        QVERIFY2(whole.intact, qPrintable(whole.problem));
        QCOMPARE(whole.records, count);
        QVERIFY2(done.size() >= 3, qPrintable(QString::number(done.size())));
        QCOMPARE(done.last(), count);
        QVERIFY(std::is_sorted(done.begin(), done.end()));

        int calls = 0;
        const ChainCheck stopped = journal.verifyChain([&](qint64, qint64) { return ++calls < 2; });
        QCOMPARE(calls, 2);
        QVERIFY(stopped.stopped);
        QVERIFY(!stopped.intact);
        QCOMPARE(stopped.problem, QString());
        QVERIFY(stopped.records > 0 && stopped.records < count);
        QCOMPARE(recordOrFail(journal, ShopReceipt(at(Day, 10, 0), u"张三"_s)), count + 1);

        // Stopped at the last call, after every event was checked.
        const ChainCheck atTheEnd
            = journal.verifyChain([&](qint64 d, qint64 total) { return d < total; });
        QVERIFY(atTheEnd.stopped);
        QVERIFY(!atTheEnd.intact);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
