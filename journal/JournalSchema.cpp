#include "JournalSchema.h"

#include "JournalChain.h"
#include "SqlSupport.h"

#include <QStringList>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace JournalSchema {

namespace {

void runAll(const QSqlDatabase &db, const QStringList &statements)
{
    for (const QString &sql : statements)
        Exec(db, sql);
}

// Texts are kept as printed; the day is "yyyy-MM-dd" and the time "HH:mm:ss", local.
void toVersion1(const QSqlDatabase &db)
{
    runAll(db, {uR"(CREATE TABLE receipts (
                    number INTEGER PRIMARY KEY,
                    day TEXT NOT NULL,
                    time TEXT NOT NULL,
                    queue TEXT NOT NULL,
                    operator TEXT NOT NULL,
                    merchant TEXT NOT NULL,
                    total TEXT NOT NULL,
                    total_fen INTEGER NOT NULL,
                    line_count INTEGER NOT NULL,
                    printed_text TEXT NOT NULL))"_s,
                uR"(CREATE TABLE goods_lines (
                    receipt INTEGER NOT NULL REFERENCES receipts (number),
                    position INTEGER NOT NULL,
                    product TEXT NOT NULL,
                    unit_price TEXT NOT NULL,
                    quantity TEXT NOT NULL,
                    amount TEXT NOT NULL,
                    PRIMARY KEY (receipt, position)) WITHOUT ROWID)"_s});
}

void toVersion2(const QSqlDatabase &db)
{
    runAll(db, {uR"(CREATE TABLE reprints (
                    id INTEGER PRIMARY KEY,
                    receipt INTEGER NOT NULL REFERENCES receipts (number),
                    day TEXT NOT NULL,
                    time TEXT NOT NULL,
                    queue TEXT NOT NULL))"_s,
                u"CREATE INDEX reprints_by_receipt ON reprints (receipt)"_s,
                u"CREATE INDEX reprints_by_day ON reprints (day)"_s,
                u"CREATE INDEX receipts_by_day ON receipts (day)"_s});
}

// Records of older versions were written only once printed. A record is written as sending
// before its job goes; job_title finds the job again (a CUPS job's name), job_id is CUPS's
// number once known.
void toVersion3(const QSqlDatabase &db)
{
    QStringList statements;
    for (const QString &table : {u"receipts"_s, u"reprints"_s}) {
        statements << u"ALTER TABLE %1 ADD COLUMN state TEXT NOT NULL DEFAULT 'printed'"_s.arg(
            table) << u"ALTER TABLE %1 ADD COLUMN job_title TEXT NOT NULL DEFAULT ''"_s.arg(table)
                   << u"ALTER TABLE %1 ADD COLUMN job_id INTEGER NOT NULL DEFAULT 0"_s.arg(table)
                   // Start-up looks for the records left sending: few, found without a scan.
                   << u"CREATE INDEX %1_sending ON %1 (state) WHERE state = 'sending'"_s.arg(table);
    }
    runAll(db, statements);
}

// Pictures a receipt prints, kept once however many receipts print them, under the lowercase
// hex SHA-256 of their PNG bytes. The chain of events (JournalChain.h) starts with every record
// already there; the index finds a record's events, its last one first.
void toVersion4(const QSqlDatabase &db)
{
    runAll(db, {uR"(CREATE TABLE pictures (
                    hash TEXT PRIMARY KEY,
                    data BLOB NOT NULL))"_s,
                uR"(CREATE TABLE chain (
                    seq INTEGER PRIMARY KEY,
                    kind TEXT NOT NULL,
                    record INTEGER NOT NULL,
                    event TEXT NOT NULL,
                    state TEXT NOT NULL,
                    job_id INTEGER NOT NULL,
                    hash BLOB NOT NULL))"_s,
                u"CREATE INDEX chain_by_record ON chain (kind, record, seq)"_s});
    JournalChain::ChainExistingRecords(db);
}

// What the shop server has of this journal: its events up to sent_seq, committed there. The
// journal's id, drawn once, is what the server binds a till number to, so that two journals
// never send under one number.
void toVersion5(const QSqlDatabase &db)
{
    Exec(db, uR"(CREATE TABLE shop_sync (
                 id INTEGER PRIMARY KEY CHECK (id = 1),
                 journal_id TEXT NOT NULL,
                 sent_seq INTEGER NOT NULL))"_s);
    QSqlQuery insert = Prepare(db, u"INSERT INTO shop_sync VALUES (1, ?, 0)"_s);
    Run(insert, {QUuid::createUuid().toString(QUuid::WithoutBraces)});
}

// One table for every money record, by kind: 'sale' (a receipt's payment and copies, written
// with it), 'void', 'refund' (with its lines) and 'shift'. Figures are in fen; a column a kind
// does not use holds 0 or ''. A refund's state and job are a receipt's; the others print no
// paper of their own that counts, and have no state.
void toVersion6(const QSqlDatabase &db)
{
    runAll(db, {uR"(CREATE TABLE money (
                    id INTEGER PRIMARY KEY,
                    kind TEXT NOT NULL,
                    receipt INTEGER NOT NULL,
                    day TEXT NOT NULL,
                    time TEXT NOT NULL,
                    operator TEXT NOT NULL,
                    method TEXT NOT NULL,
                    amount_fen INTEGER NOT NULL,
                    tendered_fen INTEGER NOT NULL,
                    change_fen INTEGER NOT NULL,
                    copies INTEGER NOT NULL,
                    float_fen INTEGER NOT NULL,
                    counted_fen INTEGER NOT NULL,
                    reason TEXT NOT NULL,
                    queue TEXT NOT NULL,
                    printed_text TEXT NOT NULL,
                    job_title TEXT NOT NULL,
                    state TEXT NOT NULL,
                    job_id INTEGER NOT NULL))"_s,
                uR"(CREATE TABLE refund_lines (
                    refund INTEGER NOT NULL REFERENCES money (id),
                    position INTEGER NOT NULL,
                    line INTEGER NOT NULL,
                    quantity TEXT NOT NULL,
                    amount_fen INTEGER NOT NULL,
                    PRIMARY KEY (refund, position)) WITHOUT ROWID)"_s,
                u"CREATE INDEX money_by_receipt ON money (receipt, kind)"_s,
                u"CREATE INDEX money_by_day ON money (day)"_s,
                u"CREATE INDEX money_sending ON money (state) WHERE state = 'sending'"_s});
}

} // namespace

void MigrateTo(const QSqlDatabase &db, int version)
{
    switch (version) {
    case 1:
        toVersion1(db);
        break;
    case 2:
        toVersion2(db);
        break;
    case 3:
        toVersion3(db);
        break;
    case 4:
        toVersion4(db);
        break;
    case 5:
        toVersion5(db);
        break;
    case 6:
        toVersion6(db);
        break;
    default:
        throw std::logic_error("no migration to this journal version");
    }
    // A pragma takes no bound value; the version is one of the numbers above.
    Exec(db, u"PRAGMA user_version = %1"_s.arg(version));
}

} // namespace JournalSchema
