#pragma once

#include <QDateTime>
#include <QString>

// A journal file the program cannot use (damaged, or another program's database) stops every
// print. It can be set aside beside itself, kept byte for byte for whoever can repair or read
// it, so that a new journal starts under the usual name.
namespace JournalFile {

// A free name beside `path` for setting it aside at `when`: receipts.db ->
// receipts-damaged-20261216-103000.db, or ...-103000-2.db and on when that name, or the name
// of one of its companions (-wal, -shm, -journal), is taken already.
QString AsidePath(const QString &path, const QDateTime &when);

// Moves `path` and the companions SQLite keeps beside it to `aside`, overwriting nothing.
// Throws XpError when a file cannot be moved; then nothing has moved.
void SetAside(const QString &path, const QString &aside);

} // namespace JournalFile
