// The till's money in the journal: a sale's payment and copies, voids, refunds and shift
// closes, each a record of its own pointing at what it corrects, chained under the second tag;
// what the journal refuses; the day's and the shift's figures; and a journal written before
// any of this verifying as it did.

#include "JournalFixtures.h"

#include "base/Error.h"
#include "journal/Journal.h"
#include "journal/JournalErrors.h"
#include "journal/TillBook.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace Qt::StringLiterals;
using JournalFixtures::ShopReceipt;

namespace {

const QDate Day(2024, 5, 17);

QDateTime at(int hour, int minute)
{
    return QDateTime(Day, QTime(hour, minute));
}

// Runs statements on a connection of the test's own, past the journal's API.
bool execRaw(const QString &path, const QStringList &statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            if (ok && !query.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    return ok;
}

QStringList columnRaw(const QString &path, const QString &sql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() && query.exec(sql)) {
            while (query.next())
                values.append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    return values;
}

RefundRecord refundOf(qint64 receipt, QList<RefundLine> lines,
                      PaymentMethod method = PaymentMethod::Cash)
{
    RefundRecord refund;
    refund.receipt = receipt;
    refund.at = at(10, 30);
    refund.operatorName = u"张三"_s;
    refund.method = method;
    refund.lines = std::move(lines);
    refund.queue = u"PDF"_s;
    refund.printedText = u"退货单\n"_s;
    return refund;
}

// A morning at the till, money ids 1 to 4:
//   receipt 1, 31.00 (冰红茶 2 x 3.50, 矿泉水 12 x 2.00): cash 50.00, change 19.00, 2 copies
//   receipt 2, 43.80: WeChat (money 2); voided at 10:00 (money 3)
//   receipt 3, 7.00: recorded without payment facts
//   a refund of 2 bottles of water of receipt 1, 4.00 in cash (money 4)
void recordMorning(Journal &journal)
{
    ReceiptRecord cash = ShopReceipt(at(9, 0), u"张三"_s, 2);
    cash.sale = SaleFacts{PaymentMethod::Cash, 5000, 1900, 2};
    journal.beginReceipt(cash);
    ReceiptRecord wechat = ShopReceipt(at(9, 10), u"李四"_s, 3);
    wechat.sale = SaleFacts{PaymentMethod::WeChat, 4380, 0, 1};
    journal.beginReceipt(wechat);
    journal.beginReceipt(ShopReceipt(at(9, 20), u"张三"_s, 1));
    journal.recordVoid({2, at(10, 0), u"李四"_s, u"开错小票"_s});
    journal.beginRefund(refundOf(1, {{1, u"2.00"_s, 400}}));
}

QString refusal(const std::function<void()> &write)
{
    try {
        write();
    } catch (const XpError &e) {
        return e.message();
    }
    return QString();
}

// The stored form's fields, written out on their own (JournalChain.h).
QByteArray textField(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char length[4];
    qToBigEndian(quint32(utf8.size()), length);
    return QByteArray(length, 4) + utf8;
}

QByteArray integerField(qint64 value)
{
    char big[8];
    qToBigEndian(value, big);
    return QByteArray(big, 8);
}

} // namespace

class TestJournalMoney : public QObject
{
    Q_OBJECT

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

    // A void and a refund stay beside the receipts they correct: the receipts are unchanged,
    // marked in the day's rows and the export, and the day nets them.
    void correctionsInTheDay()
    {
        Journal journal(m_path);
        recordMorning(journal);
        const QString voided = journal.receipt(2)->record.printedText;

        const DaySummary day = journal.summary(Day);
        QCOMPARE(day.receipts, 3);
        QCOMPARE(day.totalFen, 3100 + 4380 + 700);
        QCOMPARE(day.voids, 1);
        QCOMPARE(day.voidFen, 4380);
        QCOMPARE(day.refunds, 1);
        QCOMPARE(day.refundFen, 400);
        QCOMPARE(day.netFen(), 3100 + 700 - 400);

        const QList<DayRow> rows = journal.dayRows(Day);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].refundedFen, 400);
        QVERIFY(!rows[0].voided);
        QVERIFY(rows[1].voided);
        QVERIFY(!rows[2].voided && rows[2].refundedFen == 0);
        QCOMPARE(journal.receipt(2)->record.printedText, voided);
        QCOMPARE(journal.voidOf(2)->reason, u"开错小票"_s);
        QVERIFY(!journal.voidOf(1));
        QVERIFY(TillBook(journal).receipt({0, 2})->voided);

        const QStringList csv = QString::fromUtf8(journal.exportCsv(Day, Day)).split(u"\r\n"_s);
        QVERIFY2(csv[0].endsWith(u",校验码,更正"_s), qPrintable(csv[0]));
        QVERIFY2(csv[1].startsWith(u"1,"_s) && csv[1].endsWith(u",已退货 4.00"_s),
                 qPrintable(csv[1]));
        QVERIFY2(csv[3].startsWith(u"2,"_s) && csv[3].endsWith(u",已作废"_s), qPrintable(csv[3]));
        QVERIFY2(csv[6].startsWith(u"3,"_s) && csv[6].endsWith(u","_s), qPrintable(csv[6]));

        const ChainCheck check = journal.verifyChain();
        QVERIFY2(check.intact, qPrintable(check.problem));
        QCOMPARE(check.records, 3 + 4);
    }

    // How a sale was paid reads back; a receipt recorded without reads as unknown.
    void saleFactsReadBack()
    {
        Journal journal(m_path);
        recordMorning(journal);
        QCOMPARE(journal.saleFacts(1), (SaleFacts{PaymentMethod::Cash, 5000, 1900, 2}));
        QCOMPARE(journal.saleFacts(2), (SaleFacts{PaymentMethod::WeChat, 4380, 0, 1}));
        QCOMPARE(journal.saleFacts(3), std::nullopt);
    }

    // What the journal refuses writes nothing: the file and its chain stay as they were.
    void correctionsRefused_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("error");
        QTest::addRow("void twice") << 0 << JournalErrors::AlreadyVoid(2);
        QTest::addRow("refund of a void receipt") << 1 << JournalErrors::AlreadyVoid(2);
        QTest::addRow("void of a receipt refunded in part")
            << 2 << JournalErrors::VoidAfterRefund(1);
        QTest::addRow("more than was sold, counting the earlier refund")
            << 3 << JournalErrors::RefundTooLarge(1, u"农夫山泉矿泉水550ml"_s);
        QTest::addRow("more money than the line")
            << 4 << JournalErrors::RefundTooLarge(3, u"康师傅冰红茶"_s);
        QTest::addRow("the same line twice over")
            << 5 << JournalErrors::RefundTooLarge(3, u"康师傅冰红茶"_s);
        QTest::addRow("no such goods line") << 6 << JournalErrors::NoSuchGoodsLine(1, 4);
        QTest::addRow("no goods") << 7 << JournalErrors::NothingToRefund();
        QTest::addRow("a zero quantity") << 8 << JournalErrors::NothingToRefund();
        QTest::addRow("an unprinted receipt") << 9 << u"unprinted"_s;
        QTest::addRow("no such receipt") << 10 << u"missing"_s;
    }
    void correctionsRefused()
    {
        QFETCH(int, what);
        QFETCH(QString, error);
        Journal journal(m_path);
        recordMorning(journal);
        ReceiptRecord unprinted = ShopReceipt(at(11, 0), u"王五"_s, 1);
        unprinted.state = RecordState::Unprinted;
        journal.beginReceipt(unprinted); // receipt 4
        if (error == u"unprinted"_s)
            error = JournalErrors::NoSuchReceipt(m_path, 4);
        if (error == u"missing"_s)
            error = JournalErrors::NoSuchReceipt(m_path, 9);
        const QStringList chain = columnRaw(m_path, u"SELECT hex(hash) FROM chain"_s);

        const std::function<void()> writes[] = {
            [&] {
                journal.recordVoid({2, at(11, 0), u"张三"_s, u"again"_s});
            },
            [&] {
                journal.beginRefund(refundOf(2, {{0, u"1.00"_s, 100}}));
            },
            [&] {
                journal.recordVoid({1, at(11, 0), u"张三"_s, u"late"_s});
            },
            [&] {
                journal.beginRefund(refundOf(1, {{1, u"10.01"_s, 2002}}));
            },
            [&] {
                journal.beginRefund(refundOf(3, {{0, u"1.00"_s, 701}}));
            },
            [&] {
                journal.beginRefund(refundOf(3, {{0, u"1.00"_s, 350}, {0, u"1.50"_s, 525}}));
            },
            [&] {
                journal.beginRefund(refundOf(1, {{4, u"1.00"_s, 100}}));
            },
            [&] { journal.beginRefund(refundOf(1, {})); },
            [&] {
                journal.beginRefund(refundOf(1, {{0, u"0.00"_s, 0}}));
            },
            [&] {
                journal.beginRefund(refundOf(4, {{0, u"1.00"_s, 350}}));
            },
            [&] {
                journal.recordVoid({9, at(11, 0), u"张三"_s, u"none"_s});
            },
        };
        QCOMPARE(refusal(writes[what]), error);
        QCOMPARE(columnRaw(m_path, u"SELECT hex(hash) FROM chain"_s), chain);
        QCOMPARE(columnRaw(m_path, u"SELECT COUNT(*) FROM money"_s), QStringList{u"4"_s});
        // The journal goes on: the rest of the water can still come back.
        journal.beginRefund(refundOf(1, {{1, u"10.00"_s, 2000}}));
        QCOMPARE(journal.refundable(1)[1].leftHundredths(), 0);
        QVERIFY(journal.verifyChain().intact);
    }

    // A refund whose slip never printed gave nothing back: it neither counts nor uses up the
    // goods; one sending or unconfirmed does both.
    void unprintedRefundGivesNothingBack()
    {
        Journal journal(m_path);
        recordMorning(journal);
        RefundRecord sending = refundOf(3, {{0, u"2.00"_s, 700}});
        sending.state = RecordState::Sending;
        const RecordKey key = journal.beginRefund(sending);
        QCOMPARE(journal.unsettled().size(), 1);
        QCOMPARE(journal.unsettled().first().key, key);
        QCOMPARE(journal.unsettled().first().receipt, 3);
        QCOMPARE(journal.refundable(3).first().leftHundredths(), 0);
        QCOMPARE(journal.summary(Day).refunds, 2);

        journal.settle(key, RecordState::Unprinted);
        QCOMPARE(journal.refundable(3).first().leftHundredths(), 200);
        QCOMPARE(journal.summary(Day).refunds, 1);
        QCOMPARE(journal.dayRows(Day)[2].refundedFen, 0);
        const ChainCheck check = journal.verifyChain();
        QVERIFY2(check.intact, qPrintable(check.problem));
        execRaw(m_path, {u"UPDATE money SET state = 'printed' WHERE id = %1"_s.arg(key.id)});
        QCOMPARE(journal.verifyChain().problem,
                 JournalErrors::MoneyRecordChanged(u"refund"_s, key.id, 3));
    }

    // A part of a line comes back at its unit price to the fen; the rest of it at what is left.
    void refundMoneyOfAPart()
    {
        RefundableLine line;
        line.unitFen = 333;
        line.soldHundredths = 300;
        line.soldFen = 1000; // three at 3.33, rounded up on the receipt
        QCOMPARE(line.refundFen(100), 333);
        QCOMPARE(line.refundFen(150), 500);
        QCOMPARE(line.refundFen(300), 1000);
        line.refundedHundredths = 200;
        line.refundedFen = 666;
        QCOMPARE(line.refundFen(100), 334);
    }

    // A shift's figures: since the last close, per way of paying, and the cash the drawer
    // should hold. A receipt without payment facts was paid at the drawer.
    void shiftFigures()
    {
        Journal journal(m_path);
        recordMorning(journal);
        journal.beginReprint(1, at(10, 40), u"PDF"_s);
        const ShiftFigures first = journal.shiftFigures(10000);
        QCOMPARE(first.sinceShift, 0);
        QCOMPARE(first.money.sales, 3);
        QCOMPARE(first.money.salesFen, 8180);
        QCOMPARE(first.money.copies, 4);
        QCOMPARE(first.money.voids, 1);
        QCOMPARE(first.money.voidFen, 4380);
        QCOMPARE(first.money.refunds, 1);
        QCOMPARE(first.money.refundFen, 400);
        QCOMPARE(first.reprints, 1);
        QCOMPARE(first.money.methods, (QList<MethodTotal>{{PaymentMethod::Unknown, 700},
                                                          {PaymentMethod::Cash, 2700},
                                                          {PaymentMethod::WeChat, 0}}));
        QCOMPARE(first.expectedFen(), 10000 + 3100 + 700 - 400);

        const RecordKey close
            = journal.recordShift({at(12, 0), u"张三"_s, 10000, first.expectedFen(), 13300});
        ReceiptRecord afternoon = ShopReceipt(at(13, 0), u"李四"_s, 1);
        afternoon.sale = SaleFacts{PaymentMethod::Alipay, 700, 0, 1};
        journal.beginReceipt(afternoon);
        // A void now of a morning receipt takes its money out of this shift.
        journal.recordVoid({3, at(13, 10), u"李四"_s, u"顾客取消"_s});
        const ShiftFigures second = journal.shiftFigures(5000);
        QCOMPARE(second.sinceShift, close.id);
        QCOMPARE(second.lastFloatFen, 10000);
        QCOMPARE(second.money.sales, 1);
        QCOMPARE(second.money.salesFen, 700);
        QCOMPARE(second.money.voids, 1);
        QCOMPARE(second.reprints, 0);
        QCOMPARE(second.expectedFen(), 5000 - 700);

        const DaySummary day = journal.summary(Day);
        QCOMPARE(day.shifts, (QList<ShiftClose>{{0, u"12:00:00"_s, u"张三"_s, 13400, 13300}}));
        QVERIFY(journal.verifyChain().intact);
    }

    // Whatever is changed outside the program in a money record is found and named.
    void tamperingIsFound_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("problem");
        QTest::addRow("tendered edited") << u"UPDATE money SET tendered_fen = 10000 WHERE id = 1"_s
                                         << JournalErrors::MoneyRecordChanged(u"sale"_s, 1, 1);
        QTest::addRow("void's reason edited") << u"UPDATE money SET reason = '' WHERE id = 3"_s
                                              << JournalErrors::MoneyRecordChanged(u"void"_s, 3, 2);
        QTest::addRow("void moved to another receipt")
            << u"UPDATE money SET receipt = 3 WHERE id = 3"_s
            << JournalErrors::MoneyRecordChanged(u"void"_s, 3, 3);
        QTest::addRow("void deleted") << u"DELETE FROM money WHERE id = 3"_s
                                      << JournalErrors::MoneyRecordMissing(u"void"_s, 3);
        QTest::addRow("refund line's quantity edited")
            << u"UPDATE refund_lines SET quantity = '1.00' WHERE refund = 4"_s
            << JournalErrors::MoneyRecordChanged(u"refund"_s, 4, 1);
        QTest::addRow("refund line added")
            << u"INSERT INTO refund_lines VALUES (4, 1, 0, '1.00', 350)"_s
            << JournalErrors::MoneyRecordChanged(u"refund"_s, 4, 1);
        QTest::addRow("shift's counted cash edited")
            << u"UPDATE money SET counted_fen = 13400 WHERE id = 5"_s
            << JournalErrors::MoneyRecordChanged(u"shift"_s, 5, 0);
        QTest::addRow("void inserted by hand") << u"INSERT INTO money VALUES (6, 'void', 3, "
                                                  u"'2024-05-17', '12:30:00', '张三', '', 700, "
                                                  u"0, 0, 0, 0, 0, '', '', '', '', '', 0)"_s
                                               << JournalErrors::MoneyRecordAdded(u"void"_s, 6, 3);
        QTest::addRow("a void's event made a refund's")
            << u"UPDATE chain SET kind = 'refund' WHERE kind = 'void'"_s
            << JournalErrors::MoneyRecordChanged(u"refund"_s, 3, 2);
    }
    void tamperingIsFound()
    {
        QFETCH(QString, sql);
        QFETCH(QString, problem);
        {
            Journal journal(m_path);
            recordMorning(journal);
            journal.recordShift({at(12, 0), u"张三"_s, 10000, 13400, 13300});
            QVERIFY(journal.verifyChain().intact);
        }
        QVERIFY(execRaw(m_path, {sql}));
        Journal journal(m_path);
        const ChainCheck check = journal.verifyChain();
        QCOMPARE(check.problem, problem);
        QVERIFY(!check.intact);
    }

    // The money records' stored form, under the second tag, written out here on its own: a
    // journal written now verifies with every later version of the program.
    void voidFollowsTheStoredForm()
    {
        Journal journal(m_path);
        journal.beginReceipt(ShopReceipt(at(9, 0), u"张三"_s, 1));
        journal.recordVoid({1, at(9, 30), u"李四"_s, u"开错小票"_s});
        const QStringList hashes = columnRaw(m_path, u"SELECT hex(hash) FROM chain ORDER BY seq"_s);
        QCOMPARE(hashes.size(), 2);

        QByteArray form = textField(u"xiaopiao-journal-chain-2"_s) + textField(u"record"_s)
                          + textField(u"void"_s) + integerField(1);
        form += integerField(1) + textField(u"void"_s) + integerField(1)
                + textField(u"2024-05-17"_s) + textField(u"09:30:00"_s) + textField(u"李四"_s)
                + textField(QString());
        for (qint64 figure : {qint64(700), qint64(0), qint64(0), qint64(0), qint64(0), qint64(0)})
            form += integerField(figure);
        for (const QString &text : {u"开错小票"_s, QString(), QString(), QString()})
            form += textField(text);
        form += integerField(0) + textField(QString()) + integerField(0);
        const QByteArray previous = QByteArray::fromHex(hashes[0].toLatin1());
        QCOMPARE(QString::fromLatin1(
                     QCryptographicHash::hash(previous + form, QCryptographicHash::Sha256).toHex())
                     .toUpper(),
                 hashes[1]);
    }

    // What the shop server gets of the money records: their rows with their events, and a
    // refund's lines.
    void eventsForTheShop()
    {
        Journal journal(m_path);
        recordMorning(journal);
        const JournalEvents batch = journal.eventsAfter(0, 100);
        QStringList money;
        for (const SyncMoney &m : batch.money)
            money.append(u"%1 %2 of %3 %4"_s.arg(m.id).arg(m.kind).arg(m.receipt).arg(m.amountFen));
        QCOMPARE(money, (QStringList{u"1 sale of 1 3100"_s, u"2 sale of 2 4380"_s,
                                     u"3 void of 2 4380"_s, u"4 refund of 1 400"_s}));
        QCOMPARE(batch.money.first().tenderedFen, 5000);
        QCOMPARE(batch.money.first().method, u"cash"_s);
        QCOMPARE(batch.money.at(2).reason, u"开错小票"_s);
        QCOMPARE(batch.refundLines, (QList<SyncRefundLine>{{4, 0, 1, u"2.00"_s, 400}}));
        QCOMPARE(journal.eventsAfter(4, 1).money.size(), 0); // receipt 3's event
    }

    // A journal written by the program before the till kept its money verifies as it did,
    // its events untouched, and takes the new records after them.
    void journalOfTheLastVersionVerifies()
    {
        QFile fixture(QStringLiteral(XP_JOURNAL_FIXTURE));
        QVERIFY2(fixture.exists(), XP_JOURNAL_FIXTURE);
        QVERIFY(fixture.copy(m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        const QStringList before = columnRaw(m_path, u"SELECT hex(hash) FROM chain ORDER BY seq"_s);
        QVERIFY(!before.isEmpty());

        Journal journal(m_path);
        const ChainCheck check = journal.verifyChain();
        QVERIFY2(check.intact, qPrintable(check.problem));
        QCOMPARE(columnRaw(m_path, u"SELECT hex(hash) FROM chain ORDER BY seq"_s), before);
        const qint64 last = *journal.lastReceiptNumber();
        QCOMPARE(journal.saleFacts(last), std::nullopt);
        QCOMPARE(journal.summary(journal.receipt(last)->record.printedAt.date()).voids, 0);

        journal.recordVoid({last, QDateTime::currentDateTime(), u"张三"_s, u"test"_s});
        const ChainCheck after = journal.verifyChain();
        QVERIFY2(after.intact, qPrintable(after.problem));
        QCOMPARE(after.records, check.records + 1);
    }
};

QTEST_GUILESS_MAIN(TestJournalMoney)
#include "tst_journalmoney.moc"
