/*
 * Judges whether a user may write to a printer's device file and, when not, words the reason and a
 * remedy. DeviceUser::Current gathers the process's effective user, its present groups and those a
 * new login would give. CheckDeviceAccess compares them with the file's owner, group and mode,
 * without opening the device. It stops at the first obstacle: no file, not a character device, no
 * write permission.
 */
#include "DeviceAccess.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The messages, translated in the context "DeviceAccess".
constexpr const char *Missing = QT_TRANSLATE_NOOP(
    "DeviceAccess", "%1 does not exist: check that the printer is plugged in and switched on.");
constexpr const char *NotADevice
    = QT_TRANSLATE_NOOP("DeviceAccess", "%1 is not a device: receipts go to a printer's device "
                                        "file only, such as /dev/usb/lp0.");
constexpr const char *NoAccess = QT_TRANSLATE_NOOP(
    "DeviceAccess", "You (%1) may not write to %2: it belongs to user %3 and group %4, mode %5.");
constexpr const char *LogInAgain = QT_TRANSLATE_NOOP(
    "DeviceAccess", "You were added to group %1 since you logged in: log out and in again.");
// %1 is the group and stands twice, %2 is the user; InstallRule takes the same order, so one arg
// call shape serves both.
constexpr const char *PlugInAgain = QT_TRANSLATE_NOOP(
    "DeviceAccess", "Unplug the printer and plug it in again, so that the rule installed with "
                    "this program gives you access, or join group %1 (sudo adduser %2 %1) and "
                    "log in again.");
constexpr const char *InstallRule = QT_TRANSLATE_NOOP(
    "DeviceAccess", "Install this program's package, whose rule gives the user at this "
                    "computer access to USB printers, or join group %1 (sudo adduser %2 %1) and "
                    "log in again.");

QString translated(const char *source)
{
    return QCoreApplication::translate("DeviceAccess", source);
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry gives 0 with `found` null, so both are tested; the number then
    // stands in for the name. The entry's strings lie in `buffer`, hence the copy before
    // returning.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// The permission `want` (4 read, 2 write) by the class of the owner, the group or the others
// that `user` falls in, as the kernel decides it; root may do anything.
bool permits(const struct stat &facts, const DeviceUser &user, uint want)
{
    if (user.uid == 0)
        return true;
    // The first class that matches decides alone: an owner without the write bit is refused even
    // if the group has it. With mode 0660, a group member asking for 2 gets 066 & 2 = 2, others
    // get 0.
    if (facts.st_uid == user.uid)
        return (facts.st_mode >> 6 & want) == want;
    if (user.groups.contains(facts.st_gid))
        return (facts.st_mode >> 3 & want) == want;
    return (facts.st_mode & want) == want;
}

} // namespace

DeviceUser DeviceUser::Current()
{
    DeviceUser user;
    user.uid = ::geteuid();
    user.name = userName(user.uid);
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(std::max(count, 0));
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        user.groups = QList<gid_t>(groups.begin(), groups.end());
    // getgroups may leave out the effective group, so it is added; a duplicate does not matter to
    // contains().
    user.groups.append(::getegid());
    // The groups of the next login, from the user database.
    const QByteArray name = user.name.toLocal8Bit();
    int listed = 64;
    std::vector<gid_t> after(listed);
    // A negative result means the array was too small; `listed` then holds the size needed for the
    // second call.
    if (::getgrouplist(name.constData(), ::getegid(), after.data(), &listed) < 0) {
        after.resize(std::max(listed, 0));
        ::getgrouplist(name.constData(), ::getegid(), after.data(), &listed);
    }
    // Drops the unused slots: left in, their zeros would read as membership of group 0.
    after.resize(std::max(listed, 0));
    user.groupsAfter = QList<gid_t>(after.begin(), after.end());
    return user;
}

QString ModeText(uint mode)
{
    // Drops the file type bits and pads to four octal digits: 020660 gives "0660".
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QChar(u'0'));
}

DeviceAccess CheckDeviceAccess(const QString &path, const DeviceUser &user, const QString &rule)
{
    DeviceAccess access;
    struct stat facts
    {
    };
    // stat follows symbolic links, so a link is judged by the device it points to.
    if (::stat(path.toLocal8Bit().constData(), &facts) != 0) {
        access.problem = translated(Missing).arg(path);
        return access;
    }
    access.exists = true;
    access.device = S_ISCHR(facts.st_mode);
    access.owner = userName(facts.st_uid);
    access.group = groupName(facts.st_gid);
    access.mode = facts.st_mode & 07777;
    if (!access.device) {
        access.problem = translated(NotADevice).arg(path);
        return access;
    }
    access.writable = permits(facts, user, 2);
    access.readable = permits(facts, user, 4);
    if (access.writable)
        return access;

    QString fix;
    // A pending membership comes first, since a new login alone then suffices.
    if (!user.groups.contains(facts.st_gid) && user.groupsAfter.contains(facts.st_gid))
        fix = translated(LogInAgain).arg(access.group);
    else if (QFileInfo::exists(rule))
        fix = translated(PlugInAgain).arg(access.group, user.name);
    else
        fix = translated(InstallRule).arg(access.group, user.name);
    access.problem = translated(NoAccess).arg(user.name, path, access.owner, access.group,
                                              ModeText(access.mode))
                     + u' ' + fix;
    return access;
}
