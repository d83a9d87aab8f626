#pragma once

#include <QString>

#include <chrono>

// Where the print command sends a receipt, as the settings file's [escpos] and [cups] keys
// describe it.
struct ReceiptPrinterSetup
{
    enum class Connection {
        Cups,    // the default CUPS queue
        Network, // an ESC/POS printer at host:port, reached by the program itself
        Usb,     // an ESC/POS printer's device file (/dev/usb/lpN)
    };

    Connection connection = Connection::Cups;
    QString host;
    quint16 port = 9100;
    QString device;
    bool askStatus = false; // ask the printer for its state before and after each receipt
    // How long a CUPS job may go without reaching the printer before it is cancelled.
    std::chrono::seconds cupsUndelivered{10};

    bool operator==(const ReceiptPrinterSetup &) const = default;

    bool direct() const { return connection != Connection::Cups; }
    // A printer reached directly as messages name it: "host:port", or the device's path.
    QString printerName() const;
};
