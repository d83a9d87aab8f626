/*
 * Finds printers in several places and describes each as a FoundPrinter: USB device files listed
 * in sysfs, network printers announced over mDNS, the user's CUPS queues, and an address or device
 * path typed by hand. USB and avahi-browse data arrive as raw text, so small parsers turn them
 * into fields before a record is filled. The functions that take typed text throw XpError with a
 * translated message when it is unusable, while a failed network browse just gives an empty list.
 * SetUserDefaultQueue is the one function that changes something, the user's default destination
 * in CUPS. The CUPS functions share userDests, which owns the destination array until they return.
 */
#include "PrinterDiscovery.h"

#include "base/Error.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <arpa/inet.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// Every message this file shows, translated in the context "PrinterDiscovery".
constexpr const char *NoAddressTyped
    = QT_TRANSLATE_NOOP("PrinterDiscovery", "Type the printer's address, for example 192.168.1.50 "
                                            "or 192.168.1.50:9100");
constexpr const char *BadHost
    = QT_TRANSLATE_NOOP("PrinterDiscovery", "\"%1\" is not a host name or an IP address");
constexpr const char *BadPort
    = QT_TRANSLATE_NOOP("PrinterDiscovery", "\"%1\" is not a port number from 1 to 65535");
constexpr const char *QueuesUnknown
    = QT_TRANSLATE_NOOP("PrinterDiscovery", "The printer queues could not be listed: %1");
constexpr const char *NoSuchQueue
    = QT_TRANSLATE_NOOP("PrinterDiscovery", "There is no printer queue \"%1\"");
constexpr const char *DefaultNotSet = QT_TRANSLATE_NOOP(
    "PrinterDiscovery", "The printer \"%1\" could not be made the default printer: %2");
constexpr const char *UnknownReason = QT_TRANSLATE_NOOP("PrinterDiscovery", "unknown error");
constexpr const char *NoDeviceTyped = QT_TRANSLATE_NOOP(
    "PrinterDiscovery", "Type the printer's device file, for example /dev/usb/lp0");
constexpr const char *NotAPath = QT_TRANSLATE_NOOP(
    "PrinterDiscovery", "\"%1\" is not a device file's path: it starts with /, as /dev/usb/lp0");

QString translated(const char *source)
{
    // QT_TRANSLATE_NOOP only marks the texts above for extraction; the lookup happens here, at the
    // time of the call, so a message follows the translator installed by then.
    return QCoreApplication::translate("PrinterDiscovery", source);
}

QString cupsError()
{
    // CUPS keeps only its latest error, so this has to be called straight after the call that
    // failed, before another CUPS call replaces the text.
    const QString text = QString::fromUtf8(cupsLastErrorString());
    return text.isEmpty() ? translated(UnknownReason) : text;
}

// ---- IEEE 1284 device ids and USB devices ----

// "ESC/POS", "ESCPOS", "ESC-POS", "Esc/Pos" alike.
bool namesEscPos(const QString &commandSet)
{
    QString plain = commandSet.toUpper();
    // Dropping all but letters makes the spellings equal, and contains() rather than equality lets
    // the name stand in a list: "ESC/POS,PCL" becomes "ESCPOSPCL" and still matches.
    plain.remove(QRegularExpression(u"[^A-Z]"_s));
    return plain.contains(u"ESCPOS"_s);
}

// Words the cheap receipt printers put in their model or description.
bool soundsLikeReceiptPrinter(const QString &text)
{
    // POS counts only with a digit after it, so "POS-80" and "POS58" match while a plain "POS"
    // does not.
    static const QRegularExpression words(u"\\b(receipt|thermal)\\b|\\bPOS[- ]?\\d"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(text).hasMatch();
}

// lp0 -> 0; the order of the device files.
int deviceNumber(const QString &name)
{
    // sliced(2) needs a name of at least two characters; the names that reach it have already
    // matched lp followed by digits.
    return QStringView(name).sliced(2).toInt();
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // An id is short, so the read is capped at 4096 bytes. An unreadable file and an empty one
    // look the same to the caller.
    return file.read(4096);
}

// ---- avahi-browse ----

// avahi-browse -p writes a service name with "\" before "." and "\", and every other byte
// that is not a letter, digit, "-" or "_" as "\" and three decimal digits.
QString unescapeAvahi(QByteArrayView escaped)
{
    // Bytes are gathered first and decoded as UTF-8 only at the end, because one character may
    // span several escapes: "Caf\195\169" gives the bytes C3 A9, which together are "é".
    QByteArray bytes;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= escaped.size()) {
            bytes += c;
            continue;
        }
        const QByteArrayView next = escaped.sliced(i + 1);
        if (next.size() >= 3 && std::all_of(next.begin(), next.begin() + 3, [](char d) {
                return d >= '0' && d <= '9';
            })) {
            bytes += char(next.first(3).toInt());
            // Skips the three digits; the loop's own ++i then steps over the last of the four
            // characters.
            i += 3;
        } else {
            bytes += next[0];
            ++i;
        }
    }
    return QString::fromUtf8(bytes);
}

// ---- typed hosts ----

bool isIpv4(const QString &text)
{
    in_addr address{};
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

// An IPv6 address, with a zone ("fe80::1%eth0") if any.
bool isIpv6(const QString &text)
{
    const qsizetype percent = text.indexOf(u'%');
    const QString address = percent < 0 ? text : text.first(percent);
    // inet_pton does not take a zone, so the zone is checked by pattern and cut off first.
    // "fe80::1%" is refused because its zone is empty.
    if (percent >= 0) {
        static const QRegularExpression zone(u"^[A-Za-z0-9_.-]+$"_s);
        if (!zone.match(text.sliced(percent + 1)).hasMatch())
            return false;
    }
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) == 1;
}

bool isHostName(const QString &text)
{
    static const QRegularExpression name(
        u"^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        u"(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"_s);
    // Digits and dots only are meant as an IPv4 address, and this one is none.
    static const QRegularExpression dottedDigits(u"^[0-9.]+$"_s);
    return name.match(text).hasMatch() && !dottedDigits.match(text).hasMatch();
}

quint16 typedPort(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{1,5}$"_s);
    // The pattern keeps out signs and blanks that toInt would accept, and five digits cannot
    // overflow an int. Text that fails it becomes 0 and is refused with the range check, as is
    // "70000".
    const int port = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (port < 1 || port > 65535)
        throw XpError(translated(BadPort).arg(text));
    return quint16(port);
}

// ---- CUPS ----

struct DestsFree
{
    // cupsFreeDests needs the length of the array, so the deleter carries it along with the
    // pointer.
    int count = 0;
    void operator()(cups_dest_t *dests) const { cupsFreeDests(count, dests); }
};
using DestsPtr = std::unique_ptr<cups_dest_t, DestsFree>;

// This user's destinations; an empty list when there are none, an exception when the
// scheduler does not answer.
DestsPtr userDests(int &count)
{
    cups_dest_t *dests = nullptr;
    count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Ownership is taken before the error check, so the array is freed on the throwing path too.
    DestsPtr owned(dests, DestsFree{count});
    // A count of 0 is ambiguous. Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are successes and
    // "not found" means that no queue exists; anything else is a real failure.
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE
        && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw XpError(translated(QueuesUnknown).arg(cupsError()));
    return owned;
}

QString option(const cups_dest_t &dest, const char *name)
{
    // An option the destination lacks comes back from CUPS as null, which becomes an empty string
    // here.
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

} // namespace

Ieee1284Id ParseIeee1284Id(const QByteArray &id)
{
    Ieee1284Id fields;
    // For "MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;" the split leaves an empty last piece, skipped for
    // want of a colon. Only the first colon separates, so a value may contain more. When a key
    // repeats, its last value stays.
    for (const QByteArray &pair : id.split(';')) {
        const qsizetype colon = pair.indexOf(':');
        if (colon < 0)
            continue;
        const QString key = QString::fromLatin1(pair.first(colon)).trimmed().toUpper();
        const QString value = QString::fromUtf8(pair.sliced(colon + 1)).trimmed();
        if (key == u"MFG" || key == u"MANUFACTURER")
            fields.manufacturer = value;
        else if (key == u"MDL" || key == u"MODEL")
            fields.model = value;
        else if (key == u"CMD" || key == u"COMMAND SET")
            fields.commandSet = value;
        else if (key == u"DES" || key == u"DESCRIPTION")
            fields.description = value;
        else if (key == u"CLS" || key == u"CLASS")
            fields.printerClass = value;
    }
    return fields;
}

bool IsReceiptPrinter(const Ieee1284Id &id)
{
    // One sign is enough: a printer that does not list ESC/POS among its commands can still be
    // recognised by its model or description.
    return namesEscPos(id.commandSet) || soundsLikeReceiptPrinter(id.model)
           || soundsLikeReceiptPrinter(id.description);
}

QList<FoundPrinter> UsbPrinters(const UsbPlaces &places, const DeviceUser &user)
{
    static const QRegularExpression lpName(u"^lp[0-9]+$"_s);
    const QDir usbmisc(QDir(places.sysfs).filePath(u"class/usbmisc"_s));
    QList<FoundPrinter> found;
    for (const QString &entry : usbmisc.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!lpName.match(entry).hasMatch())
            continue;
        // A device without a readable id is still listed: all its fields stay empty and it takes
        // the name of its device file.
        const QByteArray rawId
            = readSmallFile(usbmisc.filePath(entry + u"/device/ieee1284_id"_s)).trimmed();
        const Ieee1284Id id = ParseIeee1284Id(rawId);
        FoundPrinter printer;
        printer.deviceId = rawId;
        printer.kind = FoundPrinter::Kind::Usb;
        printer.device = QDir(places.devices).filePath(entry);
        // Makers often repeat their name in the model ("EPSON TM-T20II").
        printer.name = id.model.startsWith(id.manufacturer, Qt::CaseInsensitive)
                           ? id.model
                           : (id.manufacturer + u' ' + id.model).trimmed();
        if (printer.name.isEmpty())
            printer.name = entry;
        printer.description = id.description;
        printer.commandSet = id.commandSet;
        printer.receiptPrinter = IsReceiptPrinter(id);
        printer.access = CheckDeviceAccess(printer.device, user);
        found.append(printer);
    }
    // Receipt printers come first, then the device numbers compared as numbers, so that lp2 stands
    // before lp10.
    std::sort(found.begin(), found.end(), [](const FoundPrinter &a, const FoundPrinter &b) {
        if (a.receiptPrinter != b.receiptPrinter)
            return a.receiptPrinter;
        return deviceNumber(QDir(a.device).dirName()) < deviceNumber(QDir(b.device).dirName());
    });
    return found;
}

FoundPrinter ParseTypedDevice(const QString &typed, const DeviceUser &user)
{
    const QString path = typed.trimmed();
    if (path.isEmpty())
        throw XpError(translated(NoDeviceTyped));
    if (!path.startsWith(u'/'))
        throw XpError(translated(NotAPath).arg(path));
    FoundPrinter printer;
    printer.kind = FoundPrinter::Kind::Usb;
    // Cleaned so that "/dev//usb/lp0" and "/dev/usb/lp0" give the same device and name.
    printer.device = QDir::cleanPath(path);
    printer.name = printer.device;
    printer.access = CheckDeviceAccess(printer.device, user);
    // Receipts go to a device, never into a file: a missing or other file is refused here.
    if (!printer.access.device)
        throw XpError(printer.access.problem);
    return printer;
}

QList<FoundPrinter> ParseAvahiBrowse(const QByteArray &output)
{
    // =;interface;protocol;name;type;domain;host name;address;port;txt
    enum Field { Event, Interface, Protocol, Name, Type, Domain, HostName, Address, Port };
    // One entry per service name, in order of first appearance. byName holds its index in the
    // list, and hasIpv4 tells whether its address is already an IPv4 one.
    QList<FoundPrinter> found;
    QHash<QString, qsizetype> byName;
    QHash<QString, bool> hasIpv4;
    for (const QByteArray &line : output.split('\n')) {
        // A ";" inside a name arrives escaped as "\059", so splitting before unescaping keeps the
        // columns in place.
        const QList<QByteArray> fields = line.split(';');
        // Only "=" lines are resolved and carry an address and port. The size check covers every
        // field up to Port, so the indexing below stays in range.
        if (fields.size() <= Port || fields[Event] != "=")
            continue;
        bool portOk = false;
        const uint port = fields[Port].toUInt(&portOk);
        if (!portOk || port == 0 || port > 65535)
            continue;
        const QString name = unescapeAvahi(fields[Name]);
        const bool ipv4 = fields[Protocol] == "IPv4";
        QString host = QString::fromUtf8(fields[Address]);
        if (host.isEmpty())
            host = QString::fromUtf8(fields[HostName]);
        // A link-local address means nothing without the interface it was seen on.
        if (!ipv4 && host.startsWith(u"fe80:"_s, Qt::CaseInsensitive) && !host.contains(u'%'))
            host += u'%' + QString::fromUtf8(fields[Interface]);

        const auto known = byName.constFind(name);
        if (known != byName.cend()) {
            // A service seen on both protocols gives two lines. IPv4 replaces an IPv6 address
            // found earlier, never the reverse, and between two of the same protocol the first
            // stays.
            if (ipv4 && !hasIpv4.value(name)) {
                found[*known].host = host;
                found[*known].port = quint16(port);
                hasIpv4[name] = true;
            }
            continue;
        }
        FoundPrinter printer;
        printer.kind = FoundPrinter::Kind::Network;
        printer.name = name;
        printer.description = QString::fromUtf8(fields[HostName]);
        printer.host = host;
        printer.port = quint16(port);
        byName.insert(name, found.size());
        hasIpv4.insert(name, ipv4);
        found.append(printer);
    }
    return found;
}

QList<FoundPrinter> BrowseNetworkPrinters(milliseconds timeout, const QString &program)
{
    // Without the program there is nothing to browse with, which counts as finding no printers,
    // not as an error.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    QProcess browse;
    browse.setProcessChannelMode(QProcess::SeparateChannels);
    browse.setStandardInputFile(QProcess::nullDevice());
    // -r resolves each service to its address and port, -p prints the parseable lines
    // ParseAvahiBrowse reads, and -t ends the program once the known services are listed. The
    // service type is that of printers taking raw data over TCP.
    browse.start(path, {u"-r"_s, u"-p"_s, u"-t"_s, u"_pdl-datastream._tcp"_s});
    if (!browse.waitForStarted(int(timeout.count())))
        return {};
    // In slices, so that the window repaints while the network is asked.
    const auto deadline = steady_clock::now() + timeout;
    // The deadline counts from the successful start, so time spent starting comes on top of it.
    // User input stays queued meanwhile, so a click cannot start another action in the middle of
    // this call.
    while (browse.state() != QProcess::NotRunning && steady_clock::now() < deadline) {
        browse.waitForFinished(50);
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (browse.state() != QProcess::NotRunning) {
        // What it resolved so far is all there is time for.
        browse.kill();
        // kill() only sends the signal; the wait lets the process end and its remaining output
        // arrive before it is read.
        browse.waitForFinished(1000);
    }
    return ParseAvahiBrowse(browse.readAllStandardOutput());
}

FoundPrinter ParseTypedHost(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        throw XpError(translated(NoAddressTyped));
    QString host = text;
    // Unset means that no port was typed, which selects the default. "printer:" sets it to an
    // empty text instead, and typedPort refuses that.
    std::optional<QString> port;
    bool ipv6 = false;
    // Three forms are told apart: "[fe80::1]:9100" with brackets, "fe80::1" with more than one
    // colon, and "printer:9100" or "printer" with at most one.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        const QString rest = close < 0 ? QString() : text.sliced(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(u':')))
            throw XpError(translated(BadHost).arg(text));
        host = text.sliced(1, close - 1);
        ipv6 = true;
        if (!rest.isEmpty())
            port = rest.sliced(1);
    } else if (text.count(u':') > 1) {
        ipv6 = true; // an IPv6 address without brackets has no port
    } else if (const qsizetype colon = text.indexOf(u':'); colon >= 0) {
        host = text.first(colon);
        port = text.sliced(colon + 1);
    }
    const bool hostOk = ipv6 ? isIpv6(host) : isIpv4(host) || isHostName(host);
    // For ":9100" the host is empty, so the message quotes the whole text instead.
    if (!hostOk)
        throw XpError(translated(BadHost).arg(ipv6 ? host : host.isEmpty() ? text : host));

    FoundPrinter printer;
    printer.kind = FoundPrinter::Kind::Network;
    printer.host = host;
    printer.port = port ? typedPort(*port) : quint16(9100);
    // An IPv6 host gets its brackets back, so the name can be typed again and parsed to the same
    // host and port.
    printer.name
        = ipv6 ? u"[%1]:%2"_s.arg(host).arg(printer.port) : u"%1:%2"_s.arg(host).arg(printer.port);
    return printer;
}

QList<FoundPrinter> CupsQueues()
{
    int count = 0;
    const DestsPtr dests = userDests(count);
    QList<FoundPrinter> found;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests.get()[i];
        if (dest.instance) // lpoptions instances print on their queue
            continue;
        FoundPrinter printer;
        printer.kind = FoundPrinter::Kind::CupsQueue;
        printer.name = QString::fromUtf8(dest.name);
        printer.description = option(dest, "printer-info");
        printer.isDefault = dest.is_default != 0;
        printer.queue = CupsQueue::FactsOf(dest);
        found.append(printer);
    }
    // A stable sort moves the default queue to the front and leaves the others in the order CUPS
    // gave.
    std::stable_sort(found.begin(), found.end(), [](const FoundPrinter &a, const FoundPrinter &b) {
        return a.isDefault && !b.isDefault;
    });
    return found;
}

void SetUserDefaultQueue(const QString &queue)
{
    int count = 0;
    const DestsPtr dests = userDests(count);
    // CUPS holds names as UTF-8 bytes, so the queue is compared in that form, exactly and with
    // regard to case.
    const QByteArray name = queue.toUtf8();
    bool known = false;
    for (int i = 0; i < count; ++i) {
        cups_dest_t &dest = dests.get()[i];
        const bool chosen = !dest.instance && name == dest.name;
        // The loop runs to the end even after a match, because the flag must also be cleared on
        // the previous default.
        dest.is_default = chosen ? 1 : 0;
        known = known || chosen;
    }
    // Checked before anything is stored: by now the old default is cleared in this copy, and
    // saving it would leave the user with none.
    if (!known)
        throw XpError(translated(NoSuchQueue).arg(queue));
    // The whole list goes back, not just the chosen entry, since CUPS saves the destinations as a
    // set. Both texts are filled in by one arg() call, so a "%2" in a queue's name is not taken
    // for the second placeholder.
    if (cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests.get()) != 0)
        throw XpError(translated(DefaultNotSet).arg(queue, cupsError()));
}
