#pragma once

// Shared by the fault tests: a folder made read-only for root too, and settings whose every
// part tells which save wrote it.

#include "settings/Settings.h"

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

// The settings the save number `generation` writes: every product, operator and text carries
// the number, so a file that mixes two saves shows it.
inline WindowSettings GenerationSettings(int generation, int products)
{
    WindowSettings s;
    const QString tag = QString::number(generation);
    s.products.reserve(products);
    for (int i = 0; i < products; ++i)
        s.products.append({QStringLiteral(u"商品%1-%2").arg(tag).arg(i), generation + 0.5});
    s.operators = {QStringLiteral(u"开票员") + tag, QStringLiteral("op") + tag};
    s.qkg = s.qk = s.hk = tag;
    s.phone = QStringLiteral(u"电话") + tag;
    s.closing = QStringLiteral(u"谢谢") + tag;
    s.address = QStringLiteral(u"地点") + tag;
    s.merchant = QStringLiteral(u"商户") + tag;
    return s;
}

// Just over a megabyte of UTF-8, Chinese and ASCII, ending in a blank.
inline QString MegabyteText()
{
    const QString unit = QStringLiteral(u"墨梭茶社 Mosuo tea house; ");
    const qsizetype unitBytes = unit.toUtf8().size();
    return unit.repeated((1024 * 1024 + unitBytes - 1) / unitBytes);
}
