#include "ReceiptPrinterSetup.h"

#include "Settings.h"

using namespace Qt::StringLiterals;

namespace {

// The words of [escpos] connection, in the order of the enum.
constexpr QStringView ConnectionWords[] = {u"cups", u"network", u"usb"};

} // namespace

ReceiptPrinterSetup ReceiptPrinterOf(const WindowSettings &s)
{
    ReceiptPrinterSetup setup;
    for (int i = 0; i < int(std::size(ConnectionWords)); ++i) {
        if (s.escposConnection == ConnectionWords[i])
            setup.connection = ReceiptPrinterSetup::Connection(i);
    }
    setup.host = s.escposHost;
    setup.port = quint16(s.escposPort);
    setup.device = s.escposDevice;
    setup.askStatus = s.escposStatus != 0;
    setup.cupsUndelivered = std::chrono::seconds(s.cupsUndeliveredSeconds);
    return setup;
}

void SetReceiptPrinter(WindowSettings &s, const ReceiptPrinterSetup &setup)
{
    s.escposConnection = ConnectionWords[int(setup.connection)].toString();
    s.escposHost = setup.host;
    s.escposPort = setup.port;
    s.escposDevice = setup.device;
    s.escposStatus = setup.askStatus ? 1 : 0;
}

QString ReceiptPrinterSetup::printerName() const
{
    return connection == Connection::Usb ? device : u"%1:%2"_s.arg(host).arg(port);
}
