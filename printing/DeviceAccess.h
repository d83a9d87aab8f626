#pragma once

// Whether this user can open a USB printer's device file (/dev/usb/lpN), and when not, why
// (its owner, group and mode) and what to do about it, in words a shop owner can follow without
// a terminal session of guesswork. Debian gives the device to root:lp 0660; the package
// installs a udev rule that gives the user at the seat access, as desktops do for scanners.

#include <QList>
#include <QString>

#include <sys/types.h>

// Where the package installs its udev rule, and the rule's name.
inline constexpr const char *UdevRuleName = "70-xiaopiao-receipt-printers.rules";
inline constexpr const char *InstalledUdevRule
    = "/usr/lib/udev/rules.d/70-xiaopiao-receipt-printers.rules";

// The user whose access is checked: the process's own, or one a test describes.
struct DeviceUser
{
    uid_t uid = 0;
    QString name;
    QList<gid_t> groups;      // the groups this login has (the process's)
    QList<gid_t> groupsAfter; // the groups the next login will have (the user database's)

    static DeviceUser Current();
};

struct DeviceAccess
{
    bool exists = false;
    bool device = false;   // a character device: receipts never go into a file
    bool writable = false; // the user may open it for writing
    bool readable = false; // and for reading: the printer can answer status requests
    QString owner;         // user and group names (numbers when they have none)
    QString group;
    uint mode = 0; // the permission bits
    // Why the user cannot print to it and what to do, when not writable; empty otherwise.
    QString problem;
};

// Looks at `path` as `user` would open it, by its owner, group and mode (root may open any).
// `rule` is where the package's udev rule would be: when it is there, the fix is to plug the
// printer in again, else to install the package or join the device's group.
DeviceAccess CheckDeviceAccess(const QString &path, const DeviceUser &user = DeviceUser::Current(),
                               const QString &rule = QString::fromLatin1(InstalledUdevRule));

// "0660"
QString ModeText(uint mode);
