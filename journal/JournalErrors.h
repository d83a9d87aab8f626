#pragma once

#include <QDate>
#include <QString>

// Every text the journal's errors carry, so the window and the tests see the same words.
// Paths are given in full. A file or folder that cannot be created or written (read-only
// folder, full disk, ...) gives the program's one text for it, UnableToWriteText (base/Error.h).
namespace JournalErrors {

QString UnableToRead(const QString &path);
// Another program (another copy of this one) held the write lock past the busy timeout.
QString InUse(const QString &path);
QString NewerVersion(const QString &path, int version, int known);
QString NotAJournal(const QString &path);
QString Damaged(const QString &path);
// Setting an unusable journal aside (JournalFile::SetAside) failed.
QString CannotSetAside(const QString &path, const QString &aside);
QString NoSuchReceipt(const QString &path, qint64 number);
QString DriverMissing();
// An export of days that hold no receipt writes no file.
QString NoReceiptsToExport(QDate from, QDate to);

// What a check of the hash chain found (Journal::verifyChain), the first problem only.
QString ReceiptChanged(qint64 number);
QString ReceiptMissing(qint64 number);
QString ReceiptAdded(qint64 number);
QString ReprintChanged(qint64 receipt, qint64 id);
QString ReprintMissing(qint64 id);
QString ReprintAdded(qint64 receipt, qint64 id);
// An event of the chain itself gone, or one this program never writes.
QString ChainEntryMissing(qint64 seq);
QString ChainEntryChanged(qint64 seq);
QString PictureChanged(const QString &hash);
// A money record (MoneyRecords.h) of kind `kind` ("sale", "void", "refund", "shift"), by id;
// with the receipt it belongs to, where it has one (0: none, or not known).
QString MoneyRecordChanged(const QString &kind, qint64 id, qint64 receipt);
QString MoneyRecordMissing(const QString &kind, qint64 id);
QString MoneyRecordAdded(const QString &kind, qint64 id, qint64 receipt);

// Corrections the journal refuses.
QString AlreadyVoid(qint64 number);
QString VoidAfterRefund(qint64 number);
QString NothingToRefund();
QString RefundTooLarge(qint64 number, const QString &product);
QString NoSuchGoodsLine(qint64 number, qint64 line);

} // namespace JournalErrors
