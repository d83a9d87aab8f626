#pragma once

// Finding the printers a till can print receipts on: the CUPS queues, the USB printer-class
// devices (/dev/usb/lpN, with their IEEE 1284 device id from sysfs), the network receipt
// printers that announce themselves by DNS-SD (_pdl-datastream._tcp, through avahi-browse when
// it is installed) and a host typed by hand. No widget here; the set-up dialog lists them.

#include "printing/CupsQueue.h"
#include "printing/DeviceAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// A printer the set-up offers, of one of three kinds.
struct FoundPrinter
{
    enum class Kind {
        CupsQueue, // printed through CUPS
        Usb,       // a device file the program writes itself
        Network,   // host:port the program connects to itself
    };

    Kind kind = Kind::Network;
    QString name; // the queue, the device id's maker and model, or the announced service name
    // Shown beside the name: the queue's description (printer-info), the device id's
    // description, the announced host name.
    QString description;

    // CupsQueue: its facts (name, raw, ready) and whether it is this user's default.
    CupsQueueFacts queue;
    bool isDefault = false;

    // Usb: the device file, and whether the device id calls it a receipt printer; whether this
    // user can open the device, and if not why.
    QString device;
    QString commandSet;
    bool receiptPrinter = false;
    QByteArray deviceId; // the IEEE 1284 device id as sysfs gives it
    DeviceAccess access;

    // Network: where it listens.
    QString host;
    quint16 port = 9100;
};

// The fields of an IEEE 1284 device id ("MFG:EPSON;CMD:ESC/POS;MDL:TM-T20II;"), by either
// spelling of their key; missing fields are empty.
struct Ieee1284Id
{
    QString manufacturer; // MFG or MANUFACTURER
    QString model;        // MDL or MODEL
    QString commandSet;   // CMD or COMMAND SET
    QString description;  // DES or DESCRIPTION
    QString printerClass; // CLS or CLASS
};

Ieee1284Id ParseIeee1284Id(const QByteArray &id);

// Whether a device id names a receipt printer: its command set lists ESC/POS (also spelt
// ESCPOS or ESC-POS), or its model or description says receipt, thermal or POS-58/POS-80-like
// (POS followed by a number), as the cheap Chinese printers name themselves.
bool IsReceiptPrinter(const Ieee1284Id &id);

// Where the USB printers are looked for: the sysfs root and the folder of the device files.
// Tests point both at fixture folders.
struct UsbPlaces
{
    QString sysfs = QStringLiteral("/sys");
    QString devices = QStringLiteral("/dev/usb");
};

// Every <sysfs>/class/usbmisc/lpN, as <devices>/lpN: receipt printers first, then in the order
// of N. A device without a readable device id is listed by its file name. Each says whether
// `user` can open it (CheckDeviceAccess).
QList<FoundPrinter> UsbPrinters(const UsbPlaces &places = {},
                                const DeviceUser &user = DeviceUser::Current());

// A printer's device file typed by hand ("/dev/usb/lp0", a serial line): an absolute path to a
// character device, with whether `user` can open it. Throws XpError when it is none.
FoundPrinter ParseTypedDevice(const QString &typed, const DeviceUser &user = DeviceUser::Current());

// The services in the parseable output of `avahi-browse -rpt _pdl-datastream._tcp`: one entry
// per service name (its resolved "=" lines; an IPv4 address preferred to IPv6, a link-local
// IPv6 address with its interface), names unescaped, in the order they came.
QList<FoundPrinter> ParseAvahiBrowse(const QByteArray &output);

// Runs `program` (avahi-browse) for at most `timeout`, the window repainting meanwhile, and
// reads what it found so far. Without the program, or when the Avahi daemon does not run: no
// entries, no error.
QList<FoundPrinter> BrowseNetworkPrinters(std::chrono::milliseconds timeout,
                                          const QString &program = QStringLiteral("avahi-browse"));

// A host typed by hand: "host", "host:port", an IPv6 address, "[IPv6]" or "[IPv6]:port"; the
// port is 9100 unless given. Throws XpError naming what is wrong.
FoundPrinter ParseTypedHost(const QString &typed);

// The CUPS queues, as this user sees them (cupsGetDests2: lpoptions included); the default
// first. Throws XpError when no scheduler answers.
QList<FoundPrinter> CupsQueues();

// This user's default queue, as `lpoptions -d` chooses it (cupsSetDests2: ~/.cups/lpoptions,
// /etc/cups/lpoptions for root). Throws XpError when the queue does not exist or the choice
// cannot be written.
void SetUserDefaultQueue(const QString &queue);
