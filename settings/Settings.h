#pragma once

#include "base/Margins.h"
#include "base/Product.h"
#include "base/ReceiptPaper.h"
#include "settings/FontString.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the settings file carries from one run to the next, as the window holds it.
struct WindowSettings
{
    Products products;     // ProductCatalogue, in order
    QStringList operators; // the operator box's list
    FontRecord font;       // the print font
    Margins margins;       // the receipt's margins
    QString phone;         // the merchant's phone
    QString closing;       // the closing words
    QString address;       // the merchant's address
    QString merchantName;

    // A thermal receipt printer on a raw queue (ESC/POS): columns of its paper (48 on 80 mm,
    // 32 on 58 mm), whether it cuts the paper and whether it opens the cash drawer (0 or 1).
    // Not in the window; a value the program does not know reads as the default.
    int escposColumns = DefaultPaperColumns;
    int escposCut = 1;
    int escposDrawer = 0;

    // How the receipt reaches the printer: "cups" (the default queue), "network" (TCP to
    // escposHost:escposPort) or "usb" (the device file escposDevice). escposStatus 1 asks the
    // printer for its state before and after each receipt; by default only a network printer
    // is asked. A value the program does not know reads as the default.
    QString escposConnection = QStringLiteral("cups");
    QString escposHost;
    int escposPort = 9100;
    QString escposDevice;
    int escposStatus = 0;

    // Printable dots across the receipt printer's paper, for pictures (384 on 58 mm, 576 on
    // 80 mm); 0 takes them from the columns.
    int escposDots = 0;

    // Seconds a CUPS job may go without reaching the printer before it is cancelled.
    int cupsUndeliveredSeconds = 10;

    // What a receipt carries besides the window's boxes (ReceiptContentOf): a logo picture
    // file, a QR code from a text or from a picture file, a caption under it, and the receipt's
    // number (1 prints it). All empty and 0 by default: the receipt is then what it always was.
    QString receiptLogo;
    QString receiptQrText;
    QString receiptQrImage;
    QString receiptQrCaption;
    int receiptNumber = 0;

    // The shop's server this till's journal goes to (ShopServerOf): a libpq connection string
    // without a password, and this till's number (1 to 999; 0: none).
    QString shopServer;
    int shopTill = 0;

    // Entries the load could not read. They are written back unchanged at every save, so the
    // file loses nothing, and the load reports them again until someone repairs them by hand.
    QStringList unreadProducts;        // raw "name|price" values whose price does not convert
    std::optional<QString> unreadFont; // the stored font string, until the user picks a font
};

// Reads the file at `path` into `s`. A missing file or key leaves the defaults: the caller fills
// `s` with the window's current state first; the phone and closing words keep it, the other
// texts take the defaults of the settings table (Settings.cpp). An entry that cannot be read (a
// price that does not convert, a font string that does not decode) is skipped and kept in
// `s.unread*`; the load goes on with the rest. Returns the message of each such entry, in the order
// they were met.
QStringList LoadSettingsFile(const QString &path, WindowSettings &s);

// Writes `s` all or nothing, leaving unknown sections and keys as they were. `path` is where the
// file goes; `basePath`, when given and `path` does not exist yet, is the file whose other
// sections and keys the new file starts from (a read-only file beside the program).
// Throws XpError("Unable to write to <path>"), or an XpError naming a key whose value holds a
// line break; nothing is written then.
void SaveSettingsFile(const QString &path, const WindowSettings &s,
                      const QString &basePath = QString());

// Adds a typed operator to the list unless it is empty or an item equals it exactly.
bool AddOperatorIfNew(QStringList &operators, const QString &name);
