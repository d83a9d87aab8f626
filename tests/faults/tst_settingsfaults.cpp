#include "common/DescribeSettings.h"
// The settings file under faults, at the core: whatever goes wrong during a save, the file on
// disk is the old one or the new one, whole; what a load reads, the next save keeps.

#include "FaultSupport.h"

#include "base/Error.h"
#include "settings/FontString.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The messages of the entries a load could not read, joined; empty when it read them all.
QString load(const QString &path, Settings &s)
{
    return LoadSettingsFile(path, s).join(u"; "_s);
}

QString save(const QString &path, const Settings &s)
{
    try {
        SaveSettingsFile(path, s);
    } catch (const XpError &e) {
        return e.message();
    }
    return QString();
}

// A byte string that may hold NUL bytes.
template<std::size_t N>
QByteArray bytesOf(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The save a file holds when it holds one save whole, or -1. The phone and closing words are
// not compared: a save writes them where a load does not read them.
int generationOf(const Settings &s, int products)
{
    if (s.merchant.name.size() < 3 || !s.merchant.name.startsWith(u"商户"_s))
        return -1;
    bool ok = false;
    const int generation = s.merchant.name.mid(2).toInt(&ok);
    if (!ok)
        return -1;
    Settings expected = GenerationSettings(generation, products);
    expected.merchant.phone = s.merchant.phone;
    expected.merchant.closing = s.merchant.closing;
    expected.font = s.font;
    return describe(s) == describe(expected) ? generation : -1;
}

} // namespace

class TestSettingsFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

    const QByteArray OldFile = QByteArrayLiteral(
        "[sp]\n0=old tea|3\n[kp]\n0=Zhang\n[user]\ndw=Old Shop\n[other]\nkeep=1\n");

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(u"printerset.ini"_s);
    }
    void cleanup() { m_dir.reset(); }

    // Root writes through permissions, so as root the folder becomes a read-only mount.
    void folderNotWritable()
    {
        QVERIFY(writeBytes(m_path, OldFile));
        ReadOnlyFolder readOnly(m_dir->path());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.why()));

        Settings s = GenerationSettings(1, 50);
        QCOMPARE(save(m_path, s), u"Unable to write to "_s + m_path);
        QCOMPARE(readBytes(m_path), OldFile);
        Settings back;
        QCOMPARE(load(m_path, back), QString());
        QCOMPARE(back.merchant.name, u"Old Shop"_s);
    }

    // A small tmpfs filled up, with no room left or room for a part of the new file: the save
    // fails, the old file stays as it was and no temporary file is left behind.
    void diskFullDuringSave_data()
    {
        QTest::addColumn<int>("roomLeft");
        QTest::addRow("no room") << 0;
        QTest::addRow("room for a part") << 16 * 1024;
    }
    void diskFullDuringSave()
    {
        QFETCH(int, roomLeft);
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        const QByteArray mountPoint = m_dir->path().toLocal8Bit();
        if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP(
                qPrintable(u"cannot mount a tmpfs: "_s + QString::fromLocal8Bit(strerror(errno))));
        const auto unmount = qScopeGuard([&] { umount2(mountPoint.constData(), MNT_DETACH); });

        QVERIFY(writeBytes(m_path, OldFile));
        const QString fillerPath = m_dir->filePath(u"filler"_s);
        {
            QFile filler(fillerPath);
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            filler.close();
            QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - roomLeft)));
        }

        Settings s = GenerationSettings(1, 5000); // about 150 KB
        QCOMPARE(save(m_path, s), u"Unable to write to "_s + m_path);
        QCOMPARE(readBytes(m_path), OldFile);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{u"filler"_s, u"printerset.ini"_s}));
    }

    // A helper saves a big catalogue over and over; killed at random moments, it leaves a file
    // that loads whole and holds one save, never parts of two.
    void killedDuringSave()
    {
        const int products = 20000;
        QVERIFY(save(m_path, GenerationSettings(0, products)).isEmpty());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(save(m_path, GenerationSettings(0, products)).isEmpty());
        const int saveMs = std::max<int>(5, int(timer.elapsed()));

        QSet<int> seen;
        for (int round = 0; round < 15; ++round) {
            QProcess helper;
            helper.start(QStringLiteral(XP_SAVE_HELPER), {m_path, QString::number(products)});
            QVERIFY2(helper.waitForReadyRead(10000), qPrintable(helper.errorString()));
            QThread::msleep(QRandomGenerator::global()->bounded(5 * saveMs));
            helper.kill(); // SIGKILL
            QVERIFY(helper.waitForFinished(10000));
            QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

            Settings s;
            QCOMPARE(load(m_path, s), QString());
            QCOMPARE(s.products.size(), products);
            const int generation = generationOf(s, products);
            QVERIFY2(generation >= 0, qPrintable(u"the file mixes two saves: "_s
                                                 + describe(s).mid(products - 1).join(u"; "_s)));
            seen.insert(generation);
        }
        qInfo("saves found after the kills: %lld different; folder: %s", qlonglong(seen.size()),
              qPrintable(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).join(u' ')));
    }

    // A value of a megabyte in each kind of place comes back whole, blanks at its ends too.
    void megabyteValueRoundTrips_data()
    {
        QTest::addColumn<int>("field");
        QTest::addRow("merchant name") << 0;
        QTest::addRow("address") << 1;
        QTest::addRow("operator") << 2;
        QTest::addRow("product name") << 3;
    }
    void megabyteValueRoundTrips()
    {
        QFETCH(int, field);
        const QString value = u" "_s + MegabyteText();
        Settings s = GenerationSettings(1, 3);
        switch (field) {
        case 0:
            s.merchant.name = value;
            break;
        case 1:
            s.merchant.address = value;
            break;
        case 2:
            s.operators.append(value);
            break;
        case 3:
            s.products.append({value, 9.5});
            break;
        }
        QCOMPARE(save(m_path, s), QString());
        Settings back;
        QCOMPARE(load(m_path, back), QString());
        back.merchant.phone = s.merchant.phone;
        back.merchant.closing = s.merchant.closing;
        QCOMPARE(describe(back), describe(s));
    }

    // A byte that cannot be UTF-8 makes the decoder read the whole file as GBK (code page 936):
    // UTF-8 Chinese elsewhere in it turns into other characters, 0x80 is the euro sign and 0xFF
    // the private-use character U+F8F5. A NUL byte reads as U+FFFD. Every entry still loads,
    // and a save writes back exactly what was read.
    void brokenFileLoadsAndSurvivesASave_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("products");
        QTest::addColumn<QString>("merchant");
        QTest::addRow("stray 0xFF in UTF-8")
            << QByteArray("[sp]\n0=tea\xFF|1\n1=\xE5\x92\x96\xE5\x95\xA1|2\n[user]\ndw=Shop\n")
            << QStringList{u"tea\uF8F5 = 1"_s, u"鍜栧暋 = 2"_s} << u"Shop"_s;
        QTest::addRow("0x80 in ASCII") << QByteArray("[sp]\n0=tea\x80|1\n[user]\ndw=Shop\n")
                                       << QStringList{u"tea€ = 1"_s} << u"Shop"_s;
        QTest::addRow("UTF-8 sequence cut off at the end")
            << QByteArray("[sp]\n0=tea|1\n[user]\ndw=Shop\xE8\x8C") << QStringList{u"tea = 1"_s}
            << u"Shop鑼"_s;
        QTest::addRow("NUL inside a value")
            << bytesOf("[sp]\n0=t\0a|1\n1=milk|2\n[user]\ndw=Shop\n")
            << QStringList{u"t\uFFFDa = 1"_s, u"milk = 2"_s} << u"Shop"_s;
        QTest::addRow("NUL on a line of its own")
            << bytesOf("[sp]\n0=tea|1\n\0\n1=milk|2\n[user]\ndw=Shop\n")
            << QStringList{u"tea = 1"_s, u"milk = 2"_s} << u"Shop"_s;
        // A section line without its "]" ends with its line; it does not swallow the next one.
        QTest::addRow("a lone [ before a section")
            << QByteArray("[sp]\n0=tea|1\n[\n[user]\ndw=Shop\n") << QStringList{u"tea = 1"_s}
            << u"Shop"_s;
        QTest::addRow("section name without ]")
            << QByteArray("[sp\r\n0=tea|1\r\n[user]\r\ndw=Shop\r\n") << QStringList{u"tea = 1"_s}
            << u"Shop"_s;
    }
    void brokenFileLoadsAndSurvivesASave()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, products);
        QFETCH(QString, merchant);
        QVERIFY(writeBytes(m_path, bytes));

        Settings first;
        QCOMPARE(load(m_path, first), QString());
        QStringList loaded;
        for (const Product &p : first.products)
            loaded.append(p.name + u" = "_s + QString::number(p.unitPrice));
        QCOMPARE(loaded, products);
        QCOMPARE(first.merchant.name, merchant);

        QCOMPARE(save(m_path, first), QString());
        Settings second;
        QCOMPARE(load(m_path, second), QString());
        second.merchant.phone = first.merchant.phone;
        second.merchant.closing = first.merchant.closing;
        QCOMPARE(describe(second), describe(first));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"
