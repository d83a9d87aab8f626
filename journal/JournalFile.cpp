#include "JournalFile.h"

#include "JournalErrors.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace JournalFile {

namespace {

// The files SQLite keeps beside a database: its write-ahead log and index, or the rollback
// journal. Moved without them, a set-aside file would lose what they hold.
constexpr QStringView Companions[] = {u"-wal", u"-shm", u"-journal"};

bool takenWithCompanions(const QString &path)
{
    return QFileInfo::exists(path)
           || std::any_of(std::begin(Companions), std::end(Companions),
                          [&](QStringView c) { return QFileInfo::exists(path + c.toString()); });
}

} // namespace

QString AsidePath(const QString &path, const QDateTime &when)
{
    const QFileInfo file(path);
    const QString stem
        = file.completeBaseName() + u"-damaged-"_s + when.toString(u"yyyyMMdd-HHmmss"_s);
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? stem + suffix : u"%1-%2%3"_s.arg(stem).arg(n).arg(suffix);
        const QString candidate = file.absoluteDir().filePath(name);
        if (!takenWithCompanions(candidate))
            return candidate;
    }
}

void SetAside(const QString &path, const QString &aside)
{
    QStringList endings{QString()};
    for (QStringView c : Companions) {
        if (QFileInfo::exists(path + c.toString()))
            endings.append(c.toString());
    }
    // QFile::rename refuses an existing target; one that fails takes back those done.
    for (qsizetype i = 0; i < endings.size(); ++i) {
        if (!QFile::rename(path + endings[i], aside + endings[i])) {
            while (--i >= 0)
                QFile::rename(aside + endings[i], path + endings[i]);
            throw XpError(JournalErrors::CannotSetAside(path, aside));
        }
    }
}

} // namespace JournalFile
