#pragma once

#include <QString>

// Every text the journal's errors carry, so the window and the tests see the same words.
// Paths are given in full.
namespace JournalErrors {

// The file or its folder cannot be created or written: read-only folder, full disk, ...
QString UnableToWrite(const QString &path);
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

} // namespace JournalErrors
