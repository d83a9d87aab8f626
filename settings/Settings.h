#pragma once

#include "base/Margins.h"
#include "base/Product.h"
#include "base/ReceiptPaper.h"
#include "settings/FontString.h"
#include "settings/ReceiptContent.h"
#include "settings/ReceiptPrinterSetup.h"
#include "settings/ShopServer.h"

#include <QString>
#include <QStringList>

#include <optional>

// The merchant's texts the receipt prints around the goods.
struct MerchantTexts
{
    QString name;
    QString address;
    QString phone;
    QString closing; // the closing words

    bool operator==(const MerchantTexts &) const = default;
};

// Entries the load could not read. They are written back unchanged at every save, so the file
// loses nothing, and the load reports them again until someone repairs them by hand.
struct UnreadEntries
{
    QStringList products;            // raw "name|price" values whose price does not convert
    std::optional<QString> font;     // the stored font string, until the user picks a font
    std::optional<QString> shopTill; // [shop] till as written, when it is no till number

    bool operator==(const UnreadEntries &) const = default;
};

// What printerset.ini carries from one run to the next, section by section. Each field is
// read and written by one row of the key table (Settings.cpp), which names its key in the file
// and its default; a value the program does not know reads as the default.
struct Settings
{
    // What the main window shows and edits.
    Products products;      // the ProductCatalogue, in order
    QStringList operators;  // the operator box's list
    Barcodes barcodes;      // the products' barcodes (商品管理)
    FontRecord font;        // the print font
    Margins margins;        // the receipt's margins
    MerchantTexts merchant; // the merchant's name, address, phone and closing words

    // What it does not show: where receipts go, the receipt printer's paper, what a receipt
    // carries besides the window's boxes, and the shop's server the journal is copied to.
    ReceiptPrinterSetup receiptPrinter;
    ReceiptPaper paper;
    ReceiptContent receiptContent;
    ShopServerSetup shopServer;

    UnreadEntries unread;
};

// Reads the file at `path` into `s`. A missing file or key leaves the defaults: the caller fills
// `s` with the window's current state first; the phone and closing words keep it, the other
// texts take the defaults of the key table. An entry that cannot be read (a price that does not
// convert, a font string that does not decode) is skipped and kept in `s.unread`; the load goes
// on with the rest. Returns the message of each such entry, in the order they were met.
QStringList LoadSettingsFile(const QString &path, Settings &s);

// Writes `s` all or nothing, leaving unknown sections and keys as they were. `path` is where the
// file goes; `basePath`, when given and `path` does not exist yet, is the file whose other
// sections and keys the new file starts from (a read-only file beside the program).
// Throws XpError("Unable to write to <path>"), or an XpError naming a key whose value holds a
// line break; nothing is written then.
void SaveSettingsFile(const QString &path, const Settings &s, const QString &basePath = QString());

// `s` as the program uses it: the texts whose blanks at either end the file keeps as written
// (the receipt's pictures and code, the shop's server) without them, so that a path or address
// pasted with a space still works.
Settings SettingsInUse(Settings s);

// Adds a typed operator to the list unless it is empty or an item equals it exactly.
bool AddOperatorIfNew(QStringList &operators, const QString &name);
