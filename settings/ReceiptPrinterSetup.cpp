/*
 * Names a printer from its settings; even Cups yields "host:port".
 */
#include "ReceiptPrinterSetup.h"

using namespace Qt::StringLiterals;

QString ReceiptPrinterSetup::printerName() const
{
    return connection == Connection::Usb ? device : u"%1:%2"_s.arg(host).arg(port);
}
