#pragma once

#include "entry/ProductCatalogue.h"
#include "settings/FontString.h"

#include <QString>
#include <QStringList>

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
};

// The parts of the file in the order they are read. A load that stops on an error leaves
// `reached` at the part it failed in; a save writes only the parts before it, so what the
// load never read is never overwritten.
enum class SettingsPart {
    Products,
    Operators,
    Font,
    PrintSettings,
    PhoneAndClosing,
    Merchant,
    Complete
};

// Reads the file at `path` into `s`, part by part. A missing file or key leaves the defaults:
// the caller fills `s` with the window's current state first, and qkg/qk/hk/address/merchant
// take "4"/"3"/"3"/""/"" when missing. Throws XpError on a bad price or font string; `*reached`
// then names the part that failed, and the parts before it have been applied to `s`.
void LoadSettingsFile(const QString &path, WindowSettings &s, SettingsPart *reached);

// Writes `s` to `path` all or nothing, leaving unknown sections and keys as they were.
// Only parts before `loaded` are written. Throws XpError("Unable to write to <path>").
void SaveSettingsFile(const QString &path, const WindowSettings &s,
                      SettingsPart loaded = SettingsPart::Complete);

// Adds a typed operator to the list unless it is empty or an item equals it exactly.
bool AddOperatorIfNew(QStringList &operators, const QString &name);
