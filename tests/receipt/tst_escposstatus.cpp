/*
 * Table-driven checks of how a receipt printer's one-byte status answers are decoded. Each slot
 * ending in _data lists the cases that Qt Test feeds, row by row, to the slot of the same name
 * without the suffix. One pair combines three real-time answers into a PrinterState, one pulls a
 * single answer out of a receive buffer, and one decodes the answer asked for after a job. The
 * metatype declarations are what let the two result types travel as table columns.
 */
#include "receipt/EscPosStatus.h"

#include <QTest>

using namespace EscPosStatus;

// Reading a receipt printer's status answers: what each answer means, and telling an answer
// from the other bytes a printer sends.

Q_DECLARE_METATYPE(EscPosStatus::PrinterState)
Q_DECLARE_METATYPE(EscPosStatus::PaperAfterJob)

namespace {

// The flags go in by position and are all bool, so a swapped pair still compiles and only shows as
// a wrong expectation.
PrinterState state(bool offline, bool cover, bool paperEnd, bool nearEnd, bool error)
{
    return PrinterState{offline, cover, paperEnd, nearEnd, error};
}

} // namespace

class TestEscPosStatus : public QObject
{
    Q_OBJECT

private slots:
    void readState_data()
    {
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("paper");
        QTest::addColumn<PrinterState>("expected");
        QTest::addColumn<bool>("blocks");

        // 0x12 has only bits 1 and 4 set, the fixed pattern of a real-time answer; every other row
        // adds its condition bits to it.
        QTest::addRow("ready") << 0x12 << 0x12 << 0x12 << state(false, false, false, false, false)
                               << false;
        // 0x1A is 0x12 + 0x08, offline; 0x32 is 0x12 + 0x20, stopped for paper end; 0x72 is 0x12 +
        // 0x60, both end bits of the paper sensor.
        QTest::addRow("out of paper")
            << 0x1A << 0x32 << 0x72 << state(true, false, true, false, false) << true;
        QTest::addRow("cover open")
            << 0x1A << 0x16 << 0x12 << state(true, true, false, false, false) << true;
        QTest::addRow("paper near end")
            << 0x12 << 0x12 << 0x1E << state(false, false, false, true, false) << false;
        QTest::addRow("cutter error")
            << 0x1A << 0x52 << 0x12 << state(true, false, false, false, true) << true;
        // A sensor that sets one of the two end bits alone still means no paper.
        QTest::addRow("one paper end bit")
            << 0x12 << 0x12 << 0x32 << state(false, false, true, false, false) << true;
        // The cause byte's 0x20 is enough for paperEnd, even though the paper byte is a plain
        // 0x12.
        QTest::addRow("stopped for paper end, sensor silent")
            << 0x1A << 0x32 << 0x12 << state(true, false, true, false, false) << true;
    }

    void readState()
    {
        QFETCH(int, printer);
        QFETCH(int, cause);
        QFETCH(int, paper);
        QFETCH(PrinterState, expected);
        QFETCH(bool, blocks);
        for (int answer : {printer, cause, paper})
            QVERIFY(IsAnswer(Answer::RealTime, quint8(answer)));
        const PrinterState got = ReadState(quint8(printer), quint8(cause), quint8(paper));
        QVERIFY(got == expected);
        QCOMPARE(got.blocksPrinting(), blocks);
    }

    void takeAnswer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("answer"); // -1: none yet
        QTest::addColumn<QByteArray>("left");

        const int realTime = int(Answer::RealTime);
        const int afterJob = int(Answer::PaperAfterJob);
        QTest::addRow("nothing yet") << realTime << QByteArray() << -1 << QByteArray();
        QTest::addRow("the answer") << realTime << QByteArray("\x12") << 0x12 << QByteArray();
        QTest::addRow("answers queue up")
            << realTime << QByteArray("\x1a\x32") << 0x1A << QByteArray("\x32");
        // XOFF and XON, which a printer with flow control sends when its buffer fills.
        QTest::addRow("flow control first")
            << realTime << QByteArray("\x13\x11\x16") << 0x16 << QByteArray();
        // A status block the printer sends on its own: its first byte has bit 1 clear, the
        // others bit 4 clear; none looks like a real-time answer.
        QTest::addRow("automatic status block first")
            << realTime << QByteArray("\x10\x00\x00\x0f\x12", 5) << 0x12 << QByteArray();
        // When nothing matches, the buffer must come back whole, skipped bytes included.
        QTest::addRow("no answer among the bytes")
            << realTime << QByteArray("\x13\x00\xff", 3) << -1 << QByteArray("\x13\x00\xff", 3);
        // The explicit length keeps the zero byte, which a plain literal would end at. Zero is a
        // real answer here, so -1 stands for none.
        QTest::addRow("after the job, paper present")
            << afterJob << QByteArray("\x00", 1) << 0x00 << QByteArray();
        // A late real-time answer is not the answer to GS r 1.
        QTest::addRow("late real-time answer skipped")
            << afterJob << QByteArray("\x12\x0c") << 0x0C << QByteArray();
        QTest::addRow("after the job, high bits set")
            << afterJob << QByteArray("\x80\x90") << -1 << QByteArray("\x80\x90");
    }

    void takeAnswer()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, received);
        QFETCH(int, answer);
        QFETCH(QByteArray, left);
        // The buffer is changed in place: the answer and the bytes before it are removed, later
        // ones stay for the next call.
        const std::optional<quint8> got = TakeAnswer(Answer(kind), received);
        QCOMPARE(got ? int(*got) : -1, answer);
        QCOMPARE(received, left);
    }

    void paperAfterJob_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<PaperAfterJob>("expected");
        // Bits 0 and 1 report near end and bits 2 and 3 report end, so 0x0F sets both flags.
        QTest::addRow("paper present") << 0x00 << PaperAfterJob{false, false};
        QTest::addRow("near end") << 0x03 << PaperAfterJob{false, true};
        QTest::addRow("paper end") << 0x0C << PaperAfterJob{true, false};
        QTest::addRow("end and near end") << 0x0F << PaperAfterJob{true, true};
    }

    void paperAfterJob()
    {
        QFETCH(int, answer);
        QFETCH(PaperAfterJob, expected);
        QVERIFY(ReadPaperAfterJob(quint8(answer)) == expected);
    }
};

QTEST_GUILESS_MAIN(TestEscPosStatus)
#include "tst_escposstatus.moc"
