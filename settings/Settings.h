#pragma once

#include "entry/ProductCatalogue.h"
#include "settings/FontString.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the settings file carries from one run to the next, as the window holds it.
struct WindowSettings
{
    Fsps products;         // ProductCatalogue, in order
    QStringList operators; // operator list of ComboBox3
    FontRecord font;       // the print font
    QString qkg;           // Edit10, leading spaces
    QString qk;            // Edit8, blank lines before
    QString hk;            // Edit9, blank lines after
    QString phone;         // edt1
    QString closing;       // edt2
    QString address;       // Edit5
    QString merchant;      // Edit6

    // Entries the load could not read. They are written back unchanged at every save, so the
    // file loses nothing, and the load reports them again until someone repairs them by hand.
    QStringList unreadProducts;        // raw "name|price" values whose price does not convert
    std::optional<QString> unreadFont; // the stored font string, until the user picks a font
};

// Reads the file at `path` into `s`. A missing file or key leaves the defaults: the caller fills
// `s` with the window's current state first, and qkg/qk/hk/address/merchant take
// "4"/"3"/"3"/""/"" when missing. An entry that cannot be read (a price that does not convert,
// a font string that does not decode) is skipped and kept in `s.unread*`; the load goes on
// with the rest. Returns the message of each such entry, in the order they were met.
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
