#pragma once

// A two-way byte connection to a receipt printer the program talks to itself: a network
// printer over TCP, or a USB printer-class device (/dev/usb/lpN). Every wait is bounded, and
// while it waits the window repaints (user input waits until the print is done).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include <sys/types.h>

class PrinterLink
{
public:
    virtual ~PrinterLink();

    // "host:port" or the device's path, as messages name the printer.
    QString name() const { return m_name; }

    // Throws XpError "The receipt printer <name> cannot be reached: <reason>".
    virtual void open(std::chrono::milliseconds timeout) = 0;

    // Sends every byte or throws XpError; a printer that takes nothing for `timeout` counts as
    // gone ("…stopped taking data").
    void write(QByteArrayView bytes, std::chrono::milliseconds timeout);

    // Appends what the printer sends to `received` until `enough(received)` or `timeout`;
    // false on timeout, and at once for a device that cannot be read (a one-way USB
    // printer). Throws XpError when the connection breaks.
    bool read(QByteArray &received, const std::function<bool(const QByteArray &)> &enough,
              std::chrono::milliseconds timeout);

    // Whether the printer can answer at all (a USB device opened write-only cannot).
    bool canRead() const { return m_readable; }

    // Ends the connection, so that the printer can serve another till; open() connects again.
    void close();

    // Called between slices of every wait, so the window repaints; the default processes
    // pending events except user input. Tests may set another, or none.
    static void setWaitHook(std::function<void()> hook);

protected:
    explicit PrinterLink(QString name);
    void setDescriptor(int fd, bool readable);
    int descriptor() const { return m_fd; }
    // Sends what the link takes now; as write(2).
    virtual ssize_t transmit(const char *data, size_t size);
    [[noreturn]] void fail(const QString &reason) const;

private:
    QString m_name;
    int m_fd = -1;
    bool m_readable = false;
};

// TCP to host:port, without a proxy; the host is a name or an address.
std::unique_ptr<PrinterLink> NetworkPrinterLink(const QString &host, quint16 port);

// The device file of a USB printer-class printer (or a serial line), opened for reading and
// writing where the system allows, else for writing only.
std::unique_ptr<PrinterLink> DevicePrinterLink(const QString &path);
