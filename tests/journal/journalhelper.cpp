// A second program using the journal, for tst_journal:
//
//   journalhelper hold PATH MS        records a receipt: once its number N is chosen, prints
//                                     "begun N" and holds the write lock MS milliseconds
//                                     (forever when negative) while its text is made, then
//                                     prints "committed N"
//   journalhelper spill PATH CHARS    writes a receipt whose text is CHARS characters long
//                                     straight into the file, without committing it: pages of
//                                     it reach the log before the commit would; prints
//                                     "begun N" and waits forever
//   journalhelper record PATH COUNT MS OPERATOR
//                                     records COUNT receipts by OPERATOR, each holding the lock
//                                     MS milliseconds as a print would; prints each number
//
// An error is printed on stderr and ends the program with exit code 1.

#include "JournalFixtures.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const char *word, qint64 number)
{
    std::printf("%s%lld\n", word, static_cast<long long>(number));
    std::fflush(stdout);
}

void hold(int ms)
{
    if (ms < 0) {
        for (;;)
            QThread::sleep(3600);
    }
    QThread::msleep(ms);
}

// A receipt row bigger than the page cache in an open transaction, on a connection of its own.
int spill(const QString &path, int chars)
{
    {
        const Journal made(path); // the file made and brought up to date
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spill"));
    db.setDatabaseName(path);
    QSqlQuery query(db);
    if (!db.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE"))
        || !query.exec(QStringLiteral("SELECT COALESCE(MAX(number), 0) + 1 FROM receipts"))
        || !query.next()) {
        std::fprintf(stderr, "cannot begin\n");
        return 1;
    }
    const qint64 number = query.value(0).toLongLong();
    query.prepare(QStringLiteral(
        "INSERT INTO receipts (number, day, time, queue, operator, merchant, total, total_fen, "
        "line_count, printed_text) VALUES (?, '2024-05-17', '09:00:00', 'PDF', 'hold', '', "
        "'0.00', 0, 0, ?)"));
    query.addBindValue(number);
    query.addBindValue(QString(chars, u'x'));
    if (!query.exec()) {
        std::fprintf(stderr, "cannot write\n");
        return 1;
    }
    say("begun ", number);
    hold(-1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QStringLiteral("hold")) {
            Journal journal(args[2]);
            const ReceiptRecord record = JournalFixtures::ShopReceipt(QDateTime::currentDateTime(),
                                                                      QStringLiteral("hold"));
            const RecordKey key = journal.beginReceipt(record, [&](qint64 number) {
                say("begun ", number);
                hold(args[3].toInt());
                return record.printedText;
            });
            say("committed ", key.id);
            return 0;
        }
        if (args.size() == 4 && args[1] == QStringLiteral("spill"))
            return spill(args[2], args[3].toInt());
        if (args.size() == 6 && args[1] == QStringLiteral("record")) {
            Journal journal(args[2]);
            const int count = args[3].toInt();
            for (int i = 0; i < count; ++i) {
                const ReceiptRecord record
                    = JournalFixtures::ShopReceipt(QDateTime::currentDateTime(), args[5]);
                const RecordKey key = journal.beginReceipt(record, [&](qint64) {
                    hold(args[4].toInt());
                    return record.printedText;
                });
                say("", key.id);
            }
            return 0;
        }
    } catch (const XpError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: journalhelper hold PATH MS | spill PATH CHARS | record PATH COUNT MS "
                 "OPERATOR\n");
    return 2;
}
