/*
 * Runs ProbePrinter and PrintTestSlip against a TwoWayPrinter that plays a PrinterScript, and
 * checks both the message returned and the bytes received. The usb flag of a row goes to kindOf,
 * which picks the emulator's transport, and to found, which describes that emulator as a
 * FoundPrinter; the two must agree. The emulator is built first, because its port or device path
 * exists only then, and stays alive through the call. The last test needs no emulator: it checks
 * how a FoundPrinter becomes a ReceiptPrinterSetup.
 */
#include "common/ClosedPort.h"
#include "common/TwoWayPrinter.h"
#include "base/Error.h"
#include "printing/PrinterTrial.h"
#include "receipt/TestSlip.h"

#include <QTest>

#include <sys/socket.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Trying a printer in the set-up: its state asked over the network and through a
// pseudo-terminal standing in for a USB device, and the test slip printed on it.

Q_DECLARE_METATYPE(PrinterScript)

namespace {

// Rows with a silent printer have to sit out a time limit, so the waits for a reply are well under
// a second, while connecting and writing get 2 s.
DirectTimeouts shortTimeouts()
{
    DirectTimeouts t;
    t.connect = 2s;
    t.answer = 300ms;
    t.write = 2s;
    t.confirm = 500ms;
    return t;
}

// Both the device and the host with its port are filled in whatever the kind, so `kind` alone says
// which of them applies.
FoundPrinter found(const TwoWayPrinter &printer, bool usb)
{
    FoundPrinter p;
    p.kind = usb ? FoundPrinter::Kind::Usb : FoundPrinter::Kind::Network;
    p.device = printer.devicePath();
    p.host = u"127.0.0.1"_s;
    p.port = printer.port();
    return p;
}

TwoWayPrinter::Kind kindOf(bool usb)
{
    return usb ? TwoWayPrinter::Kind::PseudoTerminal : TwoWayPrinter::Kind::Network;
}

} // namespace

class TestPrinterTrial : public QObject
{
    Q_OBJECT

private slots:
    void probe_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<PrinterScript>("script");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("text");
        for (const bool usb : {false, true}) {
            const char *via = usb ? "usb" : "network";
            QTest::addRow("%s, ready", via)
                << usb << PrinterScript::Online() << true << true << u"answers: it is ready."_s;
            QTest::addRow("%s, near end", via)
                << usb << PrinterScript::NearEnd() << true << true << u"its paper is nearly out"_s;
            // Answering and being ready are separate: low paper still counts as ready, while no
            // paper or an open cover gives an answer that says no.
            QTest::addRow("%s, paper end", via)
                << usb << PrinterScript::PaperEnd() << true << false << u"is out of paper"_s;
            QTest::addRow("%s, cover open", via)
                << usb << PrinterScript::CoverOpen() << true << false << u"cover"_s;
            QTest::addRow("%s, silent", via)
                << usb << PrinterScript::Silent() << false << false << u"does not answer"_s;
        }
    }
    void probe()
    {
        QFETCH(bool, usb);
        QFETCH(PrinterScript, script);
        QFETCH(bool, answers);
        QFETCH(bool, ready);
        QFETCH(QString, text);
        TwoWayPrinter printer(script, kindOf(usb));
        // Fails early if the emulator did not get its terminal or port, before the probe could
        // report that as an unreachable printer.
        QVERIFY(usb ? !printer.devicePath().isEmpty() : printer.port() != 0);
        const ProbeResult result = ProbePrinter(found(printer, usb), shortTimeouts());
        QVERIFY2(result.text.contains(text), qPrintable(result.text));
        // Holds for the silent rows too: a printer counts as reached once it can be opened,
        // whether or not it replies.
        QVERIFY(result.reached);
        QCOMPARE(result.answers, answers);
        QCOMPARE(result.ready, ready);
        QVERIFY(printer.statusRequests() > 0);
        QCOMPARE(printer.printed(), QByteArray()); // a probe prints nothing
    }

    void probeUnreachable()
    {
        const ClosedPort closed;
        // The kind is left at its default, network; setupFor relies on the same default.
        FoundPrinter p;
        p.host = u"127.0.0.1"_s;
        p.port = closed.port();
        const ProbeResult network = ProbePrinter(p, shortTimeouts());
        QVERIFY2(network.text.contains(u"cannot be reached"_s), qPrintable(network.text));
        QVERIFY(!network.reached && !network.answers);

        // The host and port from the first half are still set, so a message naming the device path
        // shows that the kind was followed.
        p.kind = FoundPrinter::Kind::Usb;
        p.device = u"/nonexistent/usb/lp7"_s;
        const ProbeResult usb = ProbePrinter(p, shortTimeouts());
        QVERIFY2(usb.text.contains(u"/nonexistent/usb/lp7 cannot be reached"_s),
                 qPrintable(usb.text));
    }

    void testSlip_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<PrinterScript>("script");
        QTest::addColumn<bool>("askStatus");
        QTest::addColumn<QString>("text");
        for (const bool usb : {false, true}) {
            const char *via = usb ? "usb" : "network";
            QTest::addRow("%s, asked", via)
                << usb << PrinterScript::Online() << true << u"printed the test page"_s;
            // The silent printer does no harm here because no status is asked, but then the
            // message can claim only that the page was sent.
            QTest::addRow("%s, not asked", via)
                << usb << PrinterScript::Silent() << false << u"The test page was sent to"_s;
        }
        // The printer is ready at the start, so the slip goes out in full and the byte check in
        // testSlip still holds; only the message differs.
        QTest::addRow("runs out of paper")
            << false << PrinterScript::RunsOutDuringJob() << true << u"ran out of paper"_s;
        QTest::addRow("near end") << false << PrinterScript::NearEnd() << true
                                  << u"printed the test page. Its paper is nearly out."_s;
    }
    // The slip's bytes reach the printer as they are, and the message says how far it is known
    // to have come.
    void testSlip()
    {
        QFETCH(bool, usb);
        QFETCH(PrinterScript, script);
        QFETCH(bool, askStatus);
        QFETCH(QString, text);
        TwoWayPrinter printer(script, kindOf(usb));
        const QString said
            = PrintTestSlip(found(printer, usb), 32, true, askStatus, shortTimeouts());
        QVERIFY2(said.contains(text), qPrintable(said));
        // The width and flag must be the same as in the PrintTestSlip call above, or the bytes
        // would differ.
        const QByteArray slip = EncodeTestSlip(32, true);
        // Sending can finish before the emulator has read everything, so this waits up to 2 s. The
        // exact comparison after it also rules out extra bytes before or after the slip.
        QVERIFY(printer.waitForPrinted(slip, 2s));
        QCOMPARE(printer.printed(), slip);
    }

    // A printer that would print nothing gets no slip.
    void testSlipRefused()
    {
        TwoWayPrinter printer(PrinterScript::CoverOpen());
        QVERIFY_THROWS_EXCEPTION(
            XpError, PrintTestSlip(found(printer, false), 48, false, true, shortTimeouts()));
        // Gives late bytes 100 ms to arrive; checked at once, the empty result would prove little.
        QTest::qWait(100);
        QCOMPARE(printer.printed(), QByteArray());
    }

    void setupFor()
    {
        FoundPrinter network;
        network.host = u"192.168.1.50"_s;
        // Not the usual 9100, so a setup that ignored the printer's port would fail.
        network.port = 9101;
        ReceiptPrinterSetup setup = ReceiptPrinterSetupFor(network, true);
        QCOMPARE(setup.connection, ReceiptPrinterSetup::Connection::Network);
        QCOMPARE(setup.host, network.host);
        QCOMPARE(setup.port, 9101);
        QVERIFY(setup.askStatus);

        FoundPrinter usb;
        usb.kind = FoundPrinter::Kind::Usb;
        usb.device = u"/dev/usb/lp0"_s;
        setup = ReceiptPrinterSetupFor(usb, false);
        QCOMPARE(setup.connection, ReceiptPrinterSetup::Connection::Usb);
        QCOMPARE(setup.device, usb.device);
        QVERIFY(!setup.askStatus);

        FoundPrinter queue;
        queue.kind = FoundPrinter::Kind::CupsQueue;
        queue.queue.name = u"Receipt"_s;
        // Status is requested here as it was for the network printer, yet the setup must come back
        // with it off.
        setup = ReceiptPrinterSetupFor(queue, true);
        QCOMPARE(setup.connection, ReceiptPrinterSetup::Connection::Cups);
        QVERIFY(!setup.askStatus); // CUPS answers for a queue's printer
    }
};

// Unlike the discovery test this one needs a GUI application, since encoding the slip can draw
// text in a font.
QTEST_MAIN(TestPrinterTrial)
#include "tst_printertrial.moc"
