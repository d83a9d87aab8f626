#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder read-only while it lives. Root ignores permissions, so as root the folder is
// bind-mounted onto itself read-only; otherwise its write permission is taken away.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path.toLocal8Bit())
    {
        if (geteuid() != 0) {
            m_ok = chmod(m_path.constData(), 0555) == 0;
        } else if (mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0) {
            m_mounted = true;
            m_ok = mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                         nullptr)
                   == 0;
        }
        if (!m_ok)
            m_why = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            umount2(m_path.constData(), MNT_DETACH);
        else
            chmod(m_path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return QStringLiteral("cannot make the folder read-only: ") + m_why; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_ok = false;
    QString m_why;
};
