// A second program using the journal, for tst_journal:
//
//   journalhelper hold PATH MS [CHARS]
//                                     begins a receipt (its text CHARS characters longer),
//                                     prints "begun N", holds the write lock MS milliseconds
//                                     (forever when negative), commits, prints "committed N"
//   journalhelper record PATH COUNT MS OPERATOR
//                                     records COUNT receipts by OPERATOR, each holding the lock
//                                     MS milliseconds as a print would; prints each number
//
// An error is printed on stderr and ends the program with exit code 1.

#include "JournalFixtures.h"

#include "base/Error.h"

#include <QCoreApplication>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if ((args.size() == 4 || args.size() == 5) && args[1] == QStringLiteral("hold")) {
            Journal journal(args[2]);
            ReceiptRecord record = JournalFixtures::ShopReceipt(QDateTime::currentDateTime(),
                                                                QStringLiteral("hold"));
            if (args.size() == 5)
                record.printedText += QString(args[4].toInt(), u'x');
            PendingRecord pending = journal.beginReceipt(record);
            say("begun ", pending.number());
            hold(args[3].toInt());
            pending.commit();
            say("committed ", pending.number());
            return 0;
        }
        if (args.size() == 6 && args[1] == QStringLiteral("record")) {
            Journal journal(args[2]);
            const int count = args[3].toInt();
            for (int i = 0; i < count; ++i) {
                PendingRecord pending = journal.beginReceipt(
                    JournalFixtures::ShopReceipt(QDateTime::currentDateTime(), args[5]));
                hold(args[4].toInt());
                pending.commit();
                say("", pending.number());
            }
            return 0;
        }
    } catch (const XpError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: journalhelper hold PATH MS [CHARS] | record PATH COUNT MS OPERATOR\n");
    return 2;
}
