#pragma once

#include <QSqlDatabase>

// The journal's tables, version by version; the version is kept in PRAGMA user_version.
//   1: receipts and their goods lines
//   2: reprints; indexes on the day, so a day's view and summary read only that day
//   3: each receipt's and reprint's state (sending, printed, unconfirmed, unprinted) and the
//      print job it went as, so that a record written before its job can be settled later
//   4: the pictures receipts print, kept once by hash; the hash chain of every record and
//      settlement (JournalChain.h), older records brought into it
//   5: the journal's own id and how far the shop server has its events
//   6: the till's money (MoneyRecords.h): a sale's payment and copies, voids, refunds and their
//      lines, shift closes, chained under the chain's second tag
namespace JournalSchema {

constexpr int LatestVersion = 6;

// Takes the file from version `version` - 1 to `version` and records the new version. Runs
// inside the caller's write transaction; throws SqlFailure.
void MigrateTo(const QSqlDatabase &db, int version);

} // namespace JournalSchema
