// The printer set-up (文件 → 打印机设置…) as a shop owner uses it: an emulated receipt printer
// on 127.0.0.1 typed by hand, probed, sent the test page and made the till's printer, which
// the settings file then names; a printer that does not answer; a USB printer (a
// pseudo-terminal behind a fixture sysfs); a CUPS queue made the user's default. This process
// keeps its lpoptions in a folder of its own (HOME and CUPS_SERVERROOT, see main), so no other
// program's default printer changes.

#include "app/WindowFixture.h"

#include "common/ReadOnlyFolder.h"
#include "common/ReceiptPrinter.h"
#include "common/TwoWayPrinter.h"
#include "commands/PrinterSetupDialog.h"
#include "journal/Journal.h"
#include "printing/CupsQueue.h"
#include "printing/PrinterDiscovery.h"
#include "receipt/TestSlip.h"
#include "settings/ReceiptPrinterSetup.h"
#include "settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray UnderlineSingle("\x1b\x2d\x01", 3); // ESC - 1
const QByteArray UnderlineDouble("\x1c\x2d\x01", 3); // FS - 1
const QByteArray DrawerPulse("\x1b\x70\x00\x19\xfa", 5);
constexpr gid_t LpGroup = 7; // Debian's lp

// The dialog's controls by their object names.
struct SetupControls
{
    explicit SetupControls(QWidget *dialog)
        : dialog(dialog)
    {}

    template<typename T>
    T *get(const char *name) const
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("the set-up has no %s", name);
        return found;
    }
    QTreeWidget *list() const { return get<QTreeWidget>("printerList"); }
    QLineEdit *address() const { return get<QLineEdit>("addressEdit"); }
    QString result() const { return get<QLabel>("resultLabel")->text(); }
    QCheckBox *askStatus() const { return get<QCheckBox>("askStatusCheck"); }
    void click(const char *name) const
    {
        QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton);
    }
    // The list's item whose connection column contains `text`; nullptr when none.
    QTreeWidgetItem *item(const QString &text) const
    {
        for (QTreeWidgetItem *i = list()->topLevelItem(0); i; i = list()->itemBelow(i)) {
            if (i->text(1).contains(text) || i->text(0) == text)
                return i;
        }
        return nullptr;
    }

    QWidget *dialog;
};

// Where nothing is found but what a test puts there: no USB devices, no avahi-browse, and
// short waits for the printers.
PrinterSetupSources quietSources(const QString &emptyFolder)
{
    PrinterSetupSources sources;
    sources.usb = {emptyFolder, emptyFolder};
    sources.avahiBrowse = QDir(emptyFolder).filePath(u"no-avahi-browse"_s);
    sources.timeouts.connect = 2s;
    sources.timeouts.answer = 300ms;
    sources.timeouts.confirm = 1s;
    return sources;
}

// Runs `open`, and `use` on the modal dialog it brings up; false when none came up.
bool withDialog(const std::function<void()> &open, const std::function<void(QDialog *)> &use)
{
    bool seen = false;
    QTimer timer; // gone with this call, so it never fires into a later test
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = true;
            use(dialog);
            dialog->close();
        }
    });
    timer.start(0);
    open();
    return seen;
}

Settings settingsIn(const QString &path)
{
    Settings s;
    LoadSettingsFile(path, s);
    return s;
}

} // namespace

class TestPrinterSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    // Typed by hand, checked, tried and chosen through the window's menu: the settings file
    // names the printer at once.
    void networkPrinterTypedByHand()
    {
        TwoWayPrinter printer;
        QVERIFY(printer.port() != 0);
        WindowFixture f("[user]\ndw=Shop\n"_ba);
        f.open();
        QString probed;
        QString slip;
        QString chosen;
        const bool shown
            = withDialog([&] { f.child<QAction>("ActionPrinterSetup")->trigger(); },
                         [&](QDialog *dialog) {
                             const SetupControls c(dialog);
                             typeInto(c.address(), u"127.0.0.1:%1"_s.arg(printer.port()));
                             c.click("paper58");
                             c.click("probeButton");
                             probed = c.result();
                             c.click("testSlipButton");
                             slip = c.result();
                             c.click("chooseButton");
                             chosen = c.result();
                         });
        QVERIFY(shown);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QVERIFY2(probed.contains(u"answers: it is ready"_s), qPrintable(probed));
        QVERIFY2(slip.contains(u"printed the test page"_s), qPrintable(slip));
        QVERIFY2(chosen.contains(u"is now this till's receipt printer"_s), qPrintable(chosen));

        const QByteArray printed = printer.printed();
        QVERIFY(printed.contains(UnderlineSingle + UnderlineDouble));
        QVERIFY(printed.contains(TestSlipRuler(32) + '\n'));
        QVERIFY(!printed.contains(TestSlipRuler(33)));
        QVERIFY(!printed.contains(DrawerPulse));

        const QByteArray ini = f.iniBytes();
        for (const QByteArray &line : {"[escpos]"_ba, "connection=network"_ba, "host=127.0.0.1"_ba,
                                       "port=" + QByteArray::number(printer.port()), "status=1"_ba,
                                       "cols=32"_ba, "dots=384"_ba, "drawer=0"_ba, "dw=Shop"_ba})
            QVERIFY2(ini.split('\n').contains(line), line.constData());
    }

    // A printer that takes the connection but never answers: the probe says so in a sentence,
    // and the status question is switched off for it.
    void silentPrinter()
    {
        TwoWayPrinter printer(PrinterScript::Silent());
        QTemporaryDir empty;
        ScriptedDesktop desktop;
        std::optional<ChosenReceiptPrinter> kept;
        ChosenReceiptPrinter current;
        current.setup.askStatus = true;
        PrinterSetupDialog dialog(
            current, [&](const ChosenReceiptPrinter &c) { kept = c; }, quietSources(empty.path()));
        dialog.show();
        const SetupControls c(&dialog);
        typeInto(c.address(), u"127.0.0.1:%1"_s.arg(printer.port()));
        QVERIFY(c.askStatus()->isChecked());
        c.click("probeButton");
        QVERIFY2(c.result().contains(u"does not answer"_s), qPrintable(c.result()));
        QVERIFY2(c.result().endsWith(u'.'), qPrintable(c.result()));
        QVERIFY(!c.askStatus()->isChecked());
        c.click("chooseButton");
        QVERIFY(kept);
        QCOMPARE(kept->setup.connection, ReceiptPrinterSetup::Connection::Network);
        QVERIFY(!kept->setup.askStatus);
        QVERIFY(desktop.errors.isEmpty());
    }

    // A printer that cannot be reached says nothing about answering: the question stays.
    void unreachablePrinter()
    {
        quint16 closedPort = 0;
        {
            const TwoWayPrinter gone;
            closedPort = gone.port();
        }
        QTemporaryDir empty;
        ScriptedDesktop desktop;
        ChosenReceiptPrinter current;
        current.setup.askStatus = true;
        PrinterSetupDialog dialog(
            current, [](const ChosenReceiptPrinter &) {}, quietSources(empty.path()));
        dialog.show();
        const SetupControls c(&dialog);
        typeInto(c.address(), u"127.0.0.1:%1"_s.arg(closedPort));
        c.click("probeButton");
        QVERIFY2(c.result().contains(u"cannot be reached"_s), qPrintable(c.result()));
        QVERIFY(c.askStatus()->isChecked());
    }

    // A USB printer found in sysfs, its device file a pseudo-terminal: listed, probed, sent
    // the test page with the drawer pulse, chosen.
    void usbPrinter()
    {
        TwoWayPrinter printer(PrinterScript::Online(), TwoWayPrinter::Kind::PseudoTerminal);
        QVERIFY(!printer.devicePath().isEmpty());
        QTemporaryDir root;
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(u"sys/class/usbmisc/lp0/device"_s) && dir.mkpath(u"dev"_s));
        QFile id(dir.filePath(u"sys/class/usbmisc/lp0/device/ieee1284_id"_s));
        QVERIFY(id.open(QIODevice::WriteOnly) && id.write("MFG:Acme;MDL:POS-80;CMD:ESC/POS;") > 0);
        id.close();
        const QString device = dir.filePath(u"dev/lp0"_s);
        QVERIFY(QFile::link(printer.devicePath(), device));

        ScriptedDesktop desktop;
        std::optional<ChosenReceiptPrinter> kept;
        PrinterSetupSources sources = quietSources(dir.filePath(u"none"_s));
        sources.usb = {dir.filePath(u"sys"_s), dir.filePath(u"dev"_s)};
        PrinterSetupDialog dialog(
            {}, [&](const ChosenReceiptPrinter &c) { kept = c; }, sources);
        dialog.show();
        const SetupControls c(&dialog);
        c.click("findButton");
        QTreeWidgetItem *item = c.item(device);
        QVERIFY2(item, "the USB printer is not listed");
        QCOMPARE(item->text(0), u"Acme POS-80"_s);
        c.list()->setCurrentItem(item);
        c.click("probeButton");
        QVERIFY2(c.result().contains(u"answers: it is ready"_s), qPrintable(c.result()));
        c.click("drawerCheck");
        c.click("testSlipButton");
        QVERIFY2(c.result().contains(u"printed the test page"_s), qPrintable(c.result()));
        QVERIFY(printer.waitForPrinted(TestSlipRuler(48) + '\n', 2s));
        QVERIFY(printer.printed().contains(DrawerPulse));
        c.click("chooseButton");
        QVERIFY2(desktop.errors.isEmpty(), qPrintable(desktop.errors.join(u'\n')));
        QVERIFY(kept);
        QCOMPARE(kept->setup.connection, ReceiptPrinterSetup::Connection::Usb);
        QCOMPARE(kept->setup.device, device);
        QVERIFY(kept->setup.askStatus);
        QCOMPARE(kept->columns, 48);
        QVERIFY(kept->drawer);
    }

    // A USB printer whose device this user may not open (Debian's root:lp 0660, a user not in
    // lp): listed as such, and choosing it says whose it is and what to do, in one sentence.
    void usbPrinterThisUserCannotOpen_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QList<gid_t>>("groups");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("said"); // empty: nothing to say
        QTest::addRow("root:lp 0660, not in lp")
            << 0660u << QList<gid_t>{1000} << u"you cannot open it"_s
            << QStringList{u"You (shop) may not write to"_s, u"user root and group lp, mode 0660"_s,
                           u"sudo adduser shop lp"_s, u"log in again"_s};
        QTest::addRow("root:lp 0660, in lp")
            << 0660u << QList<gid_t>{1000, LpGroup} << u"you can open it"_s << QStringList{};
        QTest::addRow("root:lp 0620, in lp: write only")
            << 0620u << QList<gid_t>{1000, LpGroup} << u"you can write to it, not read its state"_s
            << QStringList{};
        QTest::addRow("root:lp 0666: anyone")
            << 0666u << QList<gid_t>{1000} << u"you can open it"_s << QStringList{};
    }
    void usbPrinterThisUserCannotOpen()
    {
        QFETCH(uint, mode);
        QFETCH(QList<gid_t>, groups);
        QFETCH(QString, listed);
        QFETCH(QStringList, said);
        TwoWayPrinter printer(PrinterScript::Online(), TwoWayPrinter::Kind::PseudoTerminal);
        QVERIFY(!printer.devicePath().isEmpty());
        const QByteArray pty = printer.devicePath().toLocal8Bit();
        if (::chown(pty.constData(), 0, LpGroup) != 0)
            QSKIP("giving the pseudo-terminal to root:lp needs root");
        QCOMPARE(::chmod(pty.constData(), mode), 0);
        QTemporaryDir root;
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(u"sys/class/usbmisc/lp0/device"_s) && dir.mkpath(u"dev"_s));
        const QString device = dir.filePath(u"dev/lp0"_s);
        QVERIFY(QFile::link(printer.devicePath(), device));

        ScriptedDesktop desktop;
        PrinterSetupSources sources = quietSources(dir.filePath(u"none"_s));
        sources.usb = {dir.filePath(u"sys"_s), dir.filePath(u"dev"_s)};
        sources.user = {1000, u"shop"_s, groups, groups};
        PrinterSetupDialog dialog(
            {}, [](const ChosenReceiptPrinter &) {}, sources);
        dialog.show();
        const SetupControls c(&dialog);
        c.click("findButton");
        QTreeWidgetItem *item = c.item(device);
        QVERIFY2(item, "the USB printer is not listed");
        QVERIFY2(item->text(1).contains(listed), qPrintable(item->text(1)));
        c.list()->setCurrentItem(item);
        for (const QString &words : said)
            QVERIFY2(c.result().contains(words), qPrintable(c.result()));
        if (said.isEmpty())
            QVERIFY2(!c.result().contains(u"may not"_s), qPrintable(c.result()));
    }

    // A device file sysfs does not list, typed by hand: chosen as the till's USB printer; a
    // path that is no device is refused, as in the settings file.
    void deviceTypedByHand()
    {
        TwoWayPrinter printer(PrinterScript::Online(), TwoWayPrinter::Kind::PseudoTerminal);
        QVERIFY(!printer.devicePath().isEmpty());
        QTemporaryDir empty;
        ScriptedDesktop desktop;
        std::optional<ChosenReceiptPrinter> kept;
        PrinterSetupDialog dialog(
            {}, [&](const ChosenReceiptPrinter &c) { kept = c; }, quietSources(empty.path()));
        dialog.show();
        const SetupControls c(&dialog);
        const QString file = empty.filePath(u"lp9"_s);
        QFile regular(file);
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        typeInto(c.get<QLineEdit>("deviceEdit"), file);
        QVERIFY2(c.result().contains(u"is not a device"_s), qPrintable(c.result()));
        c.click("chooseButton");
        QVERIFY(!kept);
        QVERIFY2(desktop.errors.join(u'\n').contains(u"is not a device"_s),
                 qPrintable(desktop.errors.join(u'\n')));

        c.get<QLineEdit>("deviceEdit")->clear();
        typeInto(c.get<QLineEdit>("deviceEdit"), printer.devicePath());
        c.click("testSlipButton");
        QVERIFY2(c.result().contains(u"The test page was sent"_s), qPrintable(c.result()));
        c.click("chooseButton");
        QVERIFY(kept);
        QCOMPARE(kept->setup.connection, ReceiptPrinterSetup::Connection::Usb);
        QCOMPARE(kept->setup.device, printer.devicePath());
    }

    // The diagnostic report of a USB printer: what it is and answered, the test page in its
    // code page, the version and the last prints, saved where the user chose; nothing of a
    // receipt's contents.
    void diagnosticReport()
    {
        TwoWayPrinter printer(PrinterScript::NearEnd(), TwoWayPrinter::Kind::PseudoTerminal);
        QVERIFY(!printer.devicePath().isEmpty());
        QTemporaryDir root;
        const QDir dir(root.path());
        QVERIFY(dir.mkpath(u"sys/class/usbmisc/lp0/device"_s) && dir.mkpath(u"dev"_s));
        QFile id(dir.filePath(u"sys/class/usbmisc/lp0/device/ieee1284_id"_s));
        QVERIFY(id.open(QIODevice::WriteOnly)
                && id.write("MFG:Acme;MDL:POS-80;CMD:ESC/POS;\n") > 0);
        id.close();
        const QString device = dir.filePath(u"dev/lp0"_s);
        QVERIFY(QFile::link(printer.devicePath(), device));

        ScriptedDesktop desktop;
        desktop.saveFile = dir.filePath(u"report.txt"_s);
        PrinterSetupSources sources = quietSources(dir.filePath(u"none"_s));
        sources.usb = {dir.filePath(u"sys"_s), dir.filePath(u"dev"_s)};
        const QDateTime at(QDate(2026, 12, 18), QTime(9, 30, 5));
        sources.lastOutcomes = [&] {
            return QList<PrintOutcome>{{at, false, 12, device, RecordState::Unconfirmed},
                                       {at.addSecs(-60), true, 11, device, RecordState::Printed}};
        };
        PrinterSetupDialog dialog(
            {}, [](const ChosenReceiptPrinter &) {}, sources);
        dialog.show();
        const SetupControls c(&dialog);
        c.click("findButton");
        c.list()->setCurrentItem(c.item(device));
        c.get<QComboBox>("encodingBox")->setCurrentIndex(2);
        c.click("askStatusCheck");
        c.click("testSlipButton");
        c.click("reportButton");
        QVERIFY2(desktop.errors.isEmpty(), qPrintable(desktop.errors.join(u'\n')));
        QVERIFY2(c.result().contains(desktop.saveFile.value()), qPrintable(c.result()));
        QFile saved(desktop.saveFile.value());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(saved.readAll());
        for (const QString &line :
             {u"Connection: USB device "_s + device,
              u"IEEE 1284 device id: MFG:Acme;MDL:POS-80;CMD:ESC/POS;"_s,
              u"Paper: 48 columns; code page: BIG5; ask the printer for its state: yes"_s,
              u"Status answers (DLE EOT 1, 2, 4): 12 12 1e"_s,
              u"Test page in BIG5: The receipt printer %1 printed the test page."_s.arg(device),
              u"  2026-12-18 09:30:05  receipt 12  unconfirmed: it may not have come out  "_s
                  + device,
              u"  2026-12-18 09:29:05  reprint of receipt 11  printed  "_s + device}) {
            QVERIFY2(report.contains(line), qPrintable(line + u"\n---\n"_s + report));
        }
        QVERIFY2(report.contains(u"Program version: "_s), qPrintable(report));
    }

    // The code page chosen in the set-up: the test page shows a character of each kind in it,
    // and the till keeps it.
    void codePage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<CodePage::Encoding>("encoding");
        QTest::addColumn<QByteArray>("sample"); // how the test page sends 㐀, empty: drawn
        QTest::addRow("gbk") << 0 << CodePage::Encoding::Gbk << QByteArray();
        QTest::addRow("gb18030") << 1 << CodePage::Encoding::Gb18030
                                 << QByteArray::fromHex("8139ee39");
    }
    void codePage()
    {
        QFETCH(int, index);
        QFETCH(CodePage::Encoding, encoding);
        QFETCH(QByteArray, sample);
        TwoWayPrinter printer(PrinterScript::Online(), TwoWayPrinter::Kind::PseudoTerminal);
        QTemporaryDir empty;
        ScriptedDesktop desktop;
        std::optional<ChosenReceiptPrinter> kept;
        PrinterSetupDialog dialog(
            {}, [&](const ChosenReceiptPrinter &c) { kept = c; }, quietSources(empty.path()));
        dialog.show();
        const SetupControls c(&dialog);
        typeInto(c.get<QLineEdit>("deviceEdit"), printer.devicePath());
        c.get<QComboBox>("encodingBox")->setCurrentIndex(index);
        c.click("testSlipButton");
        QVERIFY2(c.result().contains(u"The test page was sent"_s), qPrintable(c.result()));
        const QByteArray slip = EncodeTestSlip(48, false, encoding);
        QVERIFY(printer.waitForPrinted(slip, 2s));
        QCOMPARE(printer.printed().contains(QByteArray("GB18030 ") + sample), !sample.isEmpty());
        c.click("chooseButton");
        QVERIFY(kept);
        QCOMPARE(kept->encoding, encoding);
    }

    // A typed address that is none is said in the error box, and nothing is kept.
    void badAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addRow("port") << u"127.0.0.1:99999"_s
                              << u"\"99999\" is not a port number from 1 to 65535."_s;
        QTest::addRow("host") << u"my printer"_s
                              << u"\"my printer\" is not a host name or an IP address."_s;
    }
    void badAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QTemporaryDir empty;
        ScriptedDesktop desktop;
        bool kept = false;
        PrinterSetupDialog dialog(
            {}, [&](const ChosenReceiptPrinter &) { kept = true; }, quietSources(empty.path()));
        dialog.show();
        const SetupControls c(&dialog);
        typeInto(c.address(), typed);
        for (const char *button : {"probeButton", "testSlipButton", "chooseButton"})
            c.click(button);
        QCOMPARE(desktop.errors, QStringList(3, error));
        QVERIFY(!kept);
    }

    // The print commands, loaded for the set-up, print the next receipt on the printer chosen
    // in it, on its paper: no restart, no reload of the settings. What the set-up does not
    // choose stays as the file had it.
    void chosenPrinterTakesTheNextReceipt()
    {
        TwoWayPrinter printer;
        WindowFixture f("[sp]\n0=咖啡|12\n[print]\nqk=0\nhk=0\nqkg=2\n[cups]\nundelivered=30\n"_ba);
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        QVERIFY(withDialog([&] { f.child<QAction>("ActionPrinterSetup")->trigger(); },
                           [&](QDialog *dialog) {
                               const SetupControls c(dialog);
                               typeInto(c.address(), u"127.0.0.1:%1"_s.arg(printer.port()));
                               c.click("paper58");
                               c.click("chooseButton");
                           }));
        f.child<QAction>("ActionPrint")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QStringEncoder gbk("GBK");
        QVERIFY(printer.waitForPrinted(gbk.encode(u"咖啡"_s), 5s));
        Journal journal(f.window->journalPath());
        const std::optional<StoredReceipt> stored = journal.receipt(1);
        QVERIFY(stored);
        QCOMPARE(stored->record.queue, u"127.0.0.1:%1"_s.arg(printer.port()));
        // The rule across the table, as wide as 58 mm paper.
        const QString rule = u"  "_s + QString(30, u'*') + u'\n';
        QVERIFY2(stored->record.printedText.contains(u'\n' + rule),
                 qPrintable(stored->record.printedText));
        QVERIFY2(f.iniBytes().contains("[cups]\nundelivered=30\n"), f.iniBytes().constData());
    }

    // A settings file that cannot be written: the window's error box says so, and the next
    // set-up still shows the printer of before.
    void choiceNotSaved()
    {
        TwoWayPrinter printer;
        WindowFixture f("[escpos]\nconnection=network\nhost=192.0.2.7\nport=9101\n"_ba);
        f.open();
        const ReadOnlyFolder readOnly(f.dir.path());
        QVERIFY2(readOnly.ok(), qPrintable(readOnly.why()));
        QVERIFY(withDialog([&] { f.child<QAction>("ActionPrinterSetup")->trigger(); },
                           [&](QDialog *dialog) {
                               const SetupControls c(dialog);
                               QCOMPARE(c.address()->text(), u"192.0.2.7:9101"_s);
                               eraseAll(c.address());
                               typeInto(c.address(), u"127.0.0.1:%1"_s.arg(printer.port()));
                               c.click("chooseButton");
                           }));
        QCOMPARE(f.desktop.errors, QStringList{u"Unable to write to %1."_s.arg(f.iniPath())});
        QVERIFY(withDialog([&] { f.child<QAction>("ActionPrinterSetup")->trigger(); },
                           [&](QDialog *dialog) {
                               QCOMPARE(SetupControls(dialog).address()->text(),
                                        u"192.0.2.7:9101"_s);
                           }));
    }

    // A raw CUPS queue chosen: printed through CUPS, and made this user's default queue, as
    // `lpoptions -d` would; the previous default is restored after.
    void cupsQueueChosen()
    {
        if (!RawQueues::SchedulerRunning())
            QSKIP("No CUPS scheduler: run through scripts/test, which starts one.");
        EmulatedReceiptPrinter receiver;
        const QString queue = u"xiaopiao-setup-window-%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY2(RawQueues::Create(queue, receiver.port()), "lpadmin cannot add a queue");
        const QString previous = CupsQueue::DefaultQueue().name;
        const auto restore = qScopeGuard([&] {
            SetUserDefaultQueue(previous);
            RawQueues::Delete(queue);
        });

        WindowFixture f("[escpos]\nconnection=network\nhost=192.0.2.7\ncols=32\n"_ba);
        f.open();
        QString chosen;
        QVERIFY(withDialog([&] { f.child<QAction>("ActionPrinterSetup")->trigger(); },
                           [&](QDialog *dialog) {
                               const SetupControls c(dialog);
                               c.click("findButton");
                               QTreeWidgetItem *item = c.item(queue);
                               QVERIFY(item);
                               c.list()->setCurrentItem(item);
                               QVERIFY(!c.askStatus()->isEnabled());
                               c.click("testSlipButton");
                               c.click("chooseButton");
                               chosen = c.result();
                           }));
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QVERIFY2(chosen.contains(u"default printer"_s), qPrintable(chosen));
        QCOMPARE(CupsQueue::DefaultQueue().name, queue);
        QVERIFY(receiver.waitForJobs(1, 60s));
        QCOMPARE(receiver.jobs().first(), EncodeTestSlip(32, false));
        const Settings s = settingsIn(f.iniPath());
        QCOMPARE(s.receiptPrinter.connection, ReceiptPrinterSetup::Connection::Cups);
        QCOMPARE(s.paper.columns, 32);
        QVERIFY(!s.receiptPrinter.askStatus);
    }
};

int main(int argc, char **argv)
{
    // libcups reads these once per thread, at its first call: before anything else.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("CUPS_SERVERROOT", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestPrinterSetup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printersetup.moc"
