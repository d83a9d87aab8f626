/*
 * Feeds raw text and folders to the printer finders and compares what comes back, row by row. The
 * two describe helpers flatten each FoundPrinter to one line with bars between the fields, so a
 * single QCOMPARE checks content, count and order together. Device ids pass through
 * ParseIeee1284Id before IsReceiptPrinter judges them. Avahi text is parsed directly first, then
 * once more as the output of a shell script run by BrowseNetworkPrinters, against the same
 * expected list. Typed hosts give either a FoundPrinter or an XpError, and each row states which.
 */
#include "base/Error.h"
#include "printing/PrinterDiscovery.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Finding printers without CUPS: USB devices from a sysfs folder, the network printers in
// avahi-browse's output, and a host typed by hand.

namespace {

// XP_FIXTURES has to be a string literal defined by the build, since QStringLiteral takes nothing
// else.
const QString Fixtures = QStringLiteral(XP_FIXTURES);

// A file that cannot be opened gives the same empty array as an empty file, so a caller has to
// check for that before it trusts a comparison.
QByteArray fixture(const QString &name)
{
    QFile file(Fixtures + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// name|device|receipt, one per printer, in the order found.
QStringList describeUsb(const QList<FoundPrinter> &printers)
{
    QStringList lines;
    for (const FoundPrinter &p : printers) {
        // A wrong kind adds a line of its own instead of stopping the test: one such printer gives
        // two lines, and the failed list comparison shows where it stood.
        if (p.kind != FoundPrinter::Kind::Usb)
            lines << u"not a USB printer:"_s;
        lines << u"%1|%2|%3"_s.arg(p.name, p.device, p.receiptPrinter ? u"receipt"_s : u""_s);
    }
    return lines;
}

// name|host|port|description.
QStringList describeNetwork(const QList<FoundPrinter> &printers)
{
    QStringList lines;
    for (const FoundPrinter &p : printers) {
        if (p.kind != FoundPrinter::Kind::Network)
            lines << u"not a network printer:"_s;
        // The name and host go in together, then the port takes %3 and the description %4. The
        // zone in fe80::1234%wlan0 survives the later calls because a letter follows its percent
        // sign.
        lines << u"%1|%2|%3|%4"_s.arg(p.name, p.host).arg(p.port).arg(p.description);
    }
    return lines;
}

// A stand-in for avahi-browse: a shell script in `dir` running `body`.
QString fakeProgram(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(u"avahi-browse"_s);
    QFile script(path);
    // An empty path is the failure signal, and browse() checks it before running anything.
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + '\n') < 0)
        return QString();
    // Without the execute bit the script could not be started. The file is closed when the
    // function returns, which flushes the buffered text before the caller runs it; `dir` must
    // outlive that run.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    return path;
}

// Shared by avahiOutput and browse, in the order the parser must return them. Port 9101 in the
// second entry shows that the port is read from the output, and the link-local address must keep
// its zone.
const QStringList FixturePrinters = {
    u"EPSON TM-T20II|192.168.1.50|9100|EPSON1A2B3C.local"_s,
    u"收银台 POS-80|192.168.1.51|9101|pos80.local"_s,
    u"Kitchen printer.2|fe80::1234%wlan0|9100|kitchen.local"_s,
};

} // namespace

class TestPrinterDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void deviceId_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QStringList>("fields"); // maker, model, command set, description
        QTest::addRow("short keys")
            << "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;CLS:PRINTER;DES:EPSON TM-T20II;"_ba
            << QStringList{u"EPSON"_s, u"TM-T20II"_s, u"ESC/POS"_s, u"EPSON TM-T20II"_s};
        // Keys match in either case and in their long form, and spaces around keys and values are
        // dropped. The comma stays inside the command set, which is kept as one string.
        QTest::addRow("long keys, lower case, spaces")
            << " manufacturer : Xprinter ; Model: XP-58IIH;command set:ESC/POS,TSPL; "_ba
            << QStringList{u"Xprinter"_s, u"XP-58IIH"_s, u"ESC/POS,TSPL"_s, QString()};
        // Only the first colon splits key from value, so "MDL:Model:7" gives the model "Model:7".
        QTest::addRow("no last semicolon, a value with a colon")
            << "MFG:Acme;MDL:Model:7"_ba
            << QStringList{u"Acme"_s, u"Model:7"_s, QString(), QString()};
        // QString treats null and empty as equal, so the four fields may be either.
        QTest::addRow("empty") << QByteArray() << QStringList{{}, {}, {}, {}};
    }
    void deviceId()
    {
        QFETCH(QByteArray, id);
        QFETCH(QStringList, fields);
        const Ieee1284Id parsed = ParseIeee1284Id(id);
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(
            (QStringList{parsed.manufacturer, parsed.model, parsed.commandSet, parsed.description}),
            fields);
    }

    void receiptPrinter_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("receipt");
        QTest::addRow("CMD:ESC/POS") << "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;"_ba << true;
        QTest::addRow("ESCPOS among others") << "CMD:PCL,ESCPOS;MDL:X;"_ba << true;
        QTest::addRow("Esc-Pos") << "COMMAND SET:Esc-Pos;"_ba << true;
        // With no command set to go by, the model alone has to decide.
        QTest::addRow("model POS-58, no command set") << "MFG:Printer;MDL:POS-58;"_ba << true;
        QTest::addRow("model POS80") << "MDL:POS80 Printer;"_ba << true;
        QTest::addRow("description: thermal receipt")
            << "MDL:X1;DES:Thermal Receipt Printer;"_ba << true;
        QTest::addRow("laser printer")
            << "MFG:HP;MDL:HP LaserJet 1020;CMD:ACL;DES:HP LaserJet 1020;"_ba << false;
        // Both values begin with the letters "pos", so a plain search for them would wrongly make
        // this a receipt printer.
        QTest::addRow("PostScript is no POS") << "CMD:POSTSCRIPT;MDL:Positron 5;"_ba << false;
        QTest::addRow("nothing") << QByteArray() << false;
    }
    void receiptPrinter()
    {
        QFETCH(QByteArray, id);
        QFETCH(bool, receipt);
        QCOMPARE(IsReceiptPrinter(ParseIeee1284Id(id)), receipt);
    }

    // Receipt printers first, then by number (lp2 before lp10); a device without a device id
    // by its file name; what is no printer-class device is left out.
    void usbDevices()
    {
        const UsbPlaces places{Fixtures + u"/sysfs"_s, u"/dev/usb"_s};
        // lp2 and lp10 come before lp0 because being a receipt printer outranks the number.
        // Sorting by text would put lp10 before lp2.
        QCOMPARE(describeUsb(UsbPrinters(places)),
                 (QStringList{u"EPSON TM-T20II|/dev/usb/lp2|receipt"_s,
                              u"Printer POS-58|/dev/usb/lp10|receipt"_s,
                              u"Hewlett-Packard HP LaserJet 1020|/dev/usb/lp0|"_s,
                              u"lp1|/dev/usb/lp1|"_s}));
    }

    void noUsbDevices()
    {
        QTemporaryDir empty;
        QVERIFY(UsbPrinters({empty.path(), u"/dev/usb"_s}).isEmpty());
    }

    // One entry per service, IPv4 before IPv6, names unescaped (spaces, dots, UTF-8); lines
    // without a port or cut short are left out.
    void avahiOutput()
    {
        const QByteArray output = fixture(u"avahi/pdl-datastream.txt"_s);
        // Stops here if the fixture is unreadable, which would otherwise look like a parser that
        // found nothing.
        QVERIFY(!output.isEmpty());
        QCOMPARE(describeNetwork(ParseAvahiBrowse(output)), FixturePrinters);
    }

    void avahiNothingFound()
    {
        QVERIFY(ParseAvahiBrowse(QByteArray()).isEmpty());
        // In avahi-browse's parsable output a "+" line only announces a service; the address and
        // port come on "=" lines, so this one alone gives no printer.
        QVERIFY(ParseAvahiBrowse("+;eth0;IPv4;X;PDL Printer;local\n").isEmpty());
    }

    // The program is run as installed: what it prints is read, also when it is stopped at
    // the time limit; no program, or a failing one, finds nothing and says nothing.
    void browse_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no such program
        QTest::addColumn<QStringList>("found");
        // The single quotes keep a path with spaces as one argument for the shell.
        const QByteArray cat = "cat '" + (Fixtures + u"/avahi/pdl-datastream.txt"_s).toUtf8() + "'";
        QTest::addRow("answers") << cat << FixturePrinters;
        // The list is complete long before the 500 ms limit, but the program stays alive for 60 s,
        // so the lines already printed must survive its being stopped. With exec, sleep replaces
        // the shell and leaves no child behind.
        QTest::addRow("stopped at the time limit") << cat + "\nexec sleep 60" << FixturePrinters;
        QTest::addRow("no Avahi daemon")
            << "echo 'Failed to create client object: Daemon not running' >&2\nexit 1"_ba
            << QStringList();
        QTest::addRow("not installed") << QByteArray() << QStringList();
    }
    void browse()
    {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, found);
        QTemporaryDir dir;
        // For the empty script the path points into the new folder where no file was written, so
        // starting it has to fail.
        const QString program
            = script.isEmpty() ? dir.filePath(u"avahi-browse"_s) : fakeProgram(dir, script);
        QVERIFY(!program.isEmpty());
        QCOMPARE(describeNetwork(BrowseNetworkPrinters(500ms, program)), found);
    }

    void typedHost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        // Part of the expected message, or empty when the host is accepted. It decides which
        // outcome passes; in refused rows the host and port are placeholders that are not
        // compared.
        QTest::addColumn<QString>("error");
        QTest::addRow("IPv4") << u"192.168.1.50"_s << u"192.168.1.50"_s << 9100 << QString();
        QTest::addRow("IPv4 and port")
            << u" 192.168.1.50:9101 "_s << u"192.168.1.50"_s << 9101 << QString();
        QTest::addRow("name") << u"pos80.local"_s << u"pos80.local"_s << 9100 << QString();
        QTest::addRow("name and port")
            << u"printer-2:65535"_s << u"printer-2"_s << 65535 << QString();
        // Several colons without brackets are one address with the default port 9100, not a host
        // and a port.
        QTest::addRow("IPv6") << u"fe80::1234"_s << u"fe80::1234"_s << 9100 << QString();
        QTest::addRow("IPv6 with zone")
            << u"fe80::1234%eth0"_s << u"fe80::1234%eth0"_s << 9100 << QString();
        QTest::addRow("IPv6 in brackets") << u"[::1]"_s << u"::1"_s << 9100 << QString();
        QTest::addRow("IPv6 in brackets and port")
            << u"[2001:db8::5]:9200"_s << u"2001:db8::5"_s << 9200 << QString();
        QTest::addRow("nothing") << u"  "_s << QString() << 0 << u"Type the printer's address"_s;
        // Accepted ports run from 1 to 65535: this row and the next lie just outside, and
        // "printer-2:65535" above sits on the upper edge.
        QTest::addRow("port 0") << u"10.0.0.5:0"_s << QString() << 0
                                << u"\"0\" is not a port number"_s;
        QTest::addRow("port too big")
            << u"10.0.0.5:65536"_s << QString() << 0 << u"\"65536\" is not a port number"_s;
        QTest::addRow("port not a number")
            << u"10.0.0.5:x9100"_s << QString() << 0 << u"\"x9100\" is not a port number"_s;
        // A colon promises a port, so an empty one is refused and does not fall back to 9100.
        QTest::addRow("colon, no port")
            << u"10.0.0.5:"_s << QString() << 0 << u"\"\" is not a port number"_s;
        QTest::addRow("no host") << u":9100"_s << QString() << 0
                                 << u"\":9100\" is not a host name"_s;
        // Four numbers with dots are judged as an address; 300 is over 255, and the text must not
        // pass as a name instead.
        QTest::addRow("IPv4 out of range")
            << u"192.168.1.300"_s << QString() << 0 << u"\"192.168.1.300\" is not a host name"_s;
        QTest::addRow("space in the name")
            << u"my printer"_s << QString() << 0 << u"\"my printer\" is not a host name"_s;
        // The expected text stops before the noun, so a complaint about either the host or the
        // port passes.
        QTest::addRow("URL") << u"http://10.0.0.5"_s << QString() << 0 << u"is not a"_s;
        QTest::addRow("bad IPv6 in brackets")
            << u"[fe80::zz]:9100"_s << QString() << 0 << u"\"fe80::zz\" is not a host name"_s;
        QTest::addRow("bracket not closed")
            << u"[::1:9100"_s << QString() << 0 << u"is not a host name"_s;
        QTest::addRow("text after the bracket")
            << u"[::1]9100"_s << QString() << 0 << u"is not a host name"_s;
    }
    void typedHost()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, error);
        try {
            const FoundPrinter printer = ParseTypedHost(typed);
            // Reaching this line means nothing was thrown, which is a failure for each row that
            // expects an error.
            QVERIFY2(error.isEmpty(), "taken where it should have been refused");
            QCOMPARE(printer.kind, FoundPrinter::Kind::Network);
            QCOMPARE(printer.host, host);
            QCOMPARE(int(printer.port), port);
        } catch (const XpError &e) {
            // The reverse case: an accepted row that throws fails and shows the message it got.
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }
};

// Nothing here draws, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestPrinterDiscovery)
#include "tst_printerdiscovery.moc"
