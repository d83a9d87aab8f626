#include "common/ClosedPort.h"
#include "common/TwoWayPrinter.h"
#include "base/Error.h"
#include "printing/ReceiptTarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A receipt sent straight to an emulated receipt printer, over TCP on 127.0.0.1 and through a
// pseudo-terminal standing in for a USB device, by the receipt printer's ReceiptTarget: asked
// before, confirmed after, never sent to a printer that would not print it.

Q_DECLARE_METATYPE(PrinterScript)
Q_DECLARE_METATYPE(Confirmation)

namespace {

const QByteArray Receipt = "\x1b@\x1c&" + QByteArray("\xbf\xa7\xb7\xc8 12.00\n") + "\x1dV\x42\x00";

DirectTimeouts shortTimeouts()
{
    DirectTimeouts t;
    t.connect = 2s;
    t.answer = 300ms;
    t.write = 2s;
    t.confirm = 500ms;
    return t;
}

std::unique_ptr<ReceiptTarget> networkTarget(quint16 port, bool askStatus)
{
    ReceiptPrinterSetup setup;
    setup.connection = ReceiptPrinterSetup::Connection::Network;
    setup.host = u"127.0.0.1"_s;
    setup.port = port;
    setup.askStatus = askStatus;
    return ReceiptTarget::For(setup, FontRecord{}, EscPosOptions{}, shortTimeouts());
}

std::unique_ptr<ReceiptTarget> deviceTarget(const QString &path, bool askStatus)
{
    ReceiptPrinterSetup setup;
    setup.connection = ReceiptPrinterSetup::Connection::Usb;
    setup.device = path;
    setup.askStatus = askStatus;
    return ReceiptTarget::For(setup, FontRecord{}, EscPosOptions{}, shortTimeouts());
}

std::unique_ptr<ReceiptTarget> targetFor(const TwoWayPrinter &printer, bool usb, bool askStatus)
{
    return usb ? deviceTarget(printer.devicePath(), askStatus)
               : networkTarget(printer.port(), askStatus);
}

// The receipt's bytes as a print sends them: ready, sent, followed to the verdict.
PrintVerdict printBytes(ReceiptTarget &target, const QByteArray &bytes)
{
    target.checkReady();
    return target.follow(target.send({bytes, true, {}}, QString()));
}

} // namespace

class TestDirectPrint : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<PrinterScript>("script");
        QTest::addColumn<QString>("error"); // the message that stops the print; empty: prints
        QTest::addColumn<Confirmation>("confirmation");
        QTest::addColumn<bool>("nearEnd");

        for (const bool usb : {false, true}) {
            const char *via = usb ? "usb" : "network";
            QTest::addRow("%s, ready", via)
                << usb << PrinterScript::Online() << QString() << Confirmation::Confirmed << false;
            QTest::addRow("%s, paper end", via)
                << usb << PrinterScript::PaperEnd() << u"is out of paper"_s
                << Confirmation::NotAsked << false;
            QTest::addRow("%s, cover open", via)
                << usb << PrinterScript::CoverOpen() << u"cover of the receipt printer"_s
                << Confirmation::NotAsked << false;
            QTest::addRow("%s, near end", via)
                << usb << PrinterScript::NearEnd() << QString() << Confirmation::Confirmed << true;
            QTest::addRow("%s, silent", via)
                << usb << PrinterScript::Silent() << u"does not answer"_s << Confirmation::NotAsked
                << false;
            QTest::addRow("%s, runs out during the job", via)
                << usb << PrinterScript::RunsOutDuringJob() << QString()
                << Confirmation::PaperRanOut << false;
        }
        PrinterScript slowAnswers;
        slowAnswers.answerDelayMs = 100;
        QTest::addRow("answers late but in time")
            << false << slowAnswers << QString() << Confirmation::Confirmed << false;
        PrinterScript offline;
        offline.printer = 0x1A;
        QTest::addRow("offline, no cause given")
            << false << offline << u"is offline"_s << Confirmation::NotAsked << false;
    }

    void outcomes()
    {
        QFETCH(bool, usb);
        QFETCH(PrinterScript, script);
        QFETCH(QString, error);
        QFETCH(Confirmation, confirmation);
        QFETCH(bool, nearEnd);

        TwoWayPrinter printer(script, usb ? TwoWayPrinter::Kind::PseudoTerminal
                                          : TwoWayPrinter::Kind::Network);
        QVERIFY(usb ? !printer.devicePath().isEmpty() : printer.port() != 0);
        const auto target = targetFor(printer, usb, true);
        try {
            const PrintVerdict verdict = printBytes(*target, Receipt);
            QVERIFY2(error.isEmpty(), "printed where it should have stopped");
            QCOMPARE(verdict.confirmation, confirmation);
            QCOMPARE(verdict.result, confirmation == Confirmation::Confirmed
                                         ? PrintVerdict::Printed
                                         : PrintVerdict::Unconfirmed);
            QCOMPARE(verdict.paperNearEnd, std::optional<bool>(nearEnd));
            QVERIFY(printer.waitForPrinted(Receipt, 2s));
            QCOMPARE(printer.printed(), Receipt);
            QCOMPARE(printer.statusRequests(), 4);
        } catch (const XpError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            QVERIFY(e.message().contains(target->name()));
            QTest::qWait(100);
            QCOMPARE(printer.printed(), QByteArray()); // not a byte of the receipt
        }
    }

    // A USB device this user may write to but not read (mode 0200): opened write-only, it
    // cannot answer, so the receipt goes without the questions asked for, and prints.
    void usbDeviceWriteOnly()
    {
        TwoWayPrinter printer(PrinterScript::Online(), TwoWayPrinter::Kind::PseudoTerminal);
        QVERIFY(!printer.devicePath().isEmpty());
        const QByteArray pty = printer.devicePath().toLocal8Bit();
        constexpr uid_t Nobody = 65534;
        if (::geteuid() != 0 || ::chown(pty.constData(), Nobody, Nobody) != 0)
            QSKIP("a device only another user may read needs root to set up");
        QCOMPARE(::chmod(pty.constData(), 0200), 0);
        const auto target = deviceTarget(printer.devicePath(), true);
        // Opened as that user, who may write but not read; the rest runs as before.
        QCOMPARE(::seteuid(Nobody), 0);
        const Readiness readiness = target->readiness();
        QCOMPARE(::seteuid(0), 0);
        QVERIFY2(readiness.reached && readiness.ready, qPrintable(readiness.problem));
        QVERIFY(!readiness.answers);
        const PrintVerdict verdict = target->follow(target->send({Receipt, true, {}}, QString()));
        QCOMPARE(verdict.confirmation, Confirmation::NotAsked);
        QCOMPARE(verdict.result, PrintVerdict::Printed);
        QVERIFY(printer.waitForPrinted(Receipt, 2s));
        QCOMPARE(printer.printed(), Receipt);
        QCOMPARE(printer.statusRequests(), 0);
    }

    // Status requests off: the bytes are handed over and no more is asked.
    void withoutStatus()
    {
        TwoWayPrinter printer(PrinterScript::Silent());
        const auto target = targetFor(printer, false, false);
        const PrintVerdict verdict = printBytes(*target, Receipt);
        QCOMPARE(verdict.confirmation, Confirmation::NotAsked);
        QCOMPARE(verdict.result, PrintVerdict::Printed);
        QVERIFY(printer.waitForPrinted(Receipt, 2s));
        QCOMPARE(printer.statusRequests(), 0);
    }

    void unreachable()
    {
        const ClosedPort closed;
        const auto network = networkTarget(closed.port(), true);
        QVERIFY(!network->readiness().reached);
        QVERIFY_THROWS_EXCEPTION(XpError, printBytes(*network, Receipt));

        const auto device = deviceTarget(u"/nonexistent/usb/lp7"_s, true);
        try {
            printBytes(*device, Receipt);
            QFAIL("printed to a device that does not exist");
        } catch (const XpError &e) {
            QVERIFY2(e.message().contains(u"/nonexistent/usb/lp7 cannot be reached"_s),
                     qPrintable(e.message()));
        }
    }

    // The device's path comes from the settings file: a regular file there never receives a
    // receipt, and is left as it was.
    void deviceThatIsAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lp0"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        const auto device = deviceTarget(path, false);
        try {
            printBytes(*device, Receipt);
            QFAIL("printed into a regular file");
        } catch (const XpError &e) {
            QVERIFY2(e.message().contains(u"not a device"_s), qPrintable(e.message()));
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }

    // A printer that closes the connection in the middle of the receipt: what it got may
    // have come out.
    void closedMidJob()
    {
        PrinterScript script;
        script.closeAfter = 3 * 3 + 4; // the three status requests and a few receipt bytes
        TwoWayPrinter printer(script);
        const auto target = targetFor(printer, false, true);
        QByteArray big = Receipt;
        big.insert(4, QByteArray(4 << 20, 'x')); // more than the socket buffers hold
        try {
            printBytes(*target, big);
            QFAIL("sent whole to a printer that went away");
        } catch (const SendFailure &e) {
            QVERIFY(e.mayHavePrinted());
        }
    }
};

QTEST_GUILESS_MAIN(TestDirectPrint)
#include "tst_directprint.moc"
