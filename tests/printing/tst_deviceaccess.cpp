// Whether a user may open a USB printer's device file, and what the program tells one who may
// not: a pseudo-terminal stands in for the device, given the owner, group and mode a test sets.

#include "printing/DeviceAccess.h"
#include "printing/PrinterLink.h"

#include "base/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr gid_t LpGroup = 7; // Debian's lp
constexpr uid_t Shop = 1000;

// A pseudo-terminal's device, closed with the object.
class Terminal
{
public:
    // When openpty fails, both descriptors stay -1 and the path stays empty. Nothing is reported
    // here, so a test has to check path() before it uses the device.
    Terminal()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
            m_path = QString::fromLocal8Bit(name);
    }
    ~Terminal()
    {
        // Both ends stay open for the object's whole life, since the device goes away with its
        // pseudo-terminal. The check skips descriptors that were never opened.
        for (int fd : {m_master, m_slave}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    QString path() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace

class TestDeviceAccess : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a mode with a user, and the device is root:lp throughout. Shop is not the
    // owner, so the group digit counts with lp among the groups and the last digit without it.
    void access_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uid_t>("uid");
        QTest::addColumn<QList<gid_t>>("groups");
        // The groups a new login would give. They differ from "groups" only in the row where lp
        // was added during the session.
        QTest::addColumn<QList<gid_t>>("groupsAfter");
        QTest::addColumn<bool>("ruleInstalled");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("fix"); // a piece of the advice; empty: none given
        const QList<gid_t> own{Shop};
        const QList<gid_t> withLp{Shop, LpGroup};
        QTest::addRow("not in lp, no rule: install or join")
            << 0660u << Shop << own << own << false << false << false
            << u"Install this program's package"_s;
        // Same mode and groups as the row above. Only the rule file differs, and it changes the
        // advice, not the access.
        QTest::addRow("not in lp, rule installed: plug in again")
            << 0660u << Shop << own << own << true << false << false
            << u"Unplug the printer and plug it in again"_s;
        // lp is only in the later groups, so writing is still refused: the groups in force now
        // decide, the later ones only choose the advice.
        QTest::addRow("added to lp since logging in")
            << 0660u << Shop << own << withLp << false << false << false
            << u"log out and in again"_s;
        QTest::addRow("in lp") << 0660u << Shop << withLp << withLp << false << true << true
                               << QString();
        // Group digit 2 is write without read, so the two answers must be worked out separately.
        QTest::addRow("in lp, write only")
            << 0620u << Shop << withLp << withLp << false << true << false << QString();
        // Without lp the last digit applies: 4 gives read but not write. Being able to read does
        // not spare the user the advice.
        QTest::addRow("others may read, not write")
            << 0664u << Shop << own << own << false << false << true << u"adduser shop lp"_s;
        // Mode 0600 gives group and others nothing; uid 0 passes.
        QTest::addRow("root may open anything")
            << 0600u << uid_t(0) << QList<gid_t>{0} << QList<gid_t>{0} << false << true << true
            << QString();
    }
    void access()
    {
        QFETCH(uint, mode);
        QFETCH(uid_t, uid);
        QFETCH(QList<gid_t>, groups);
        QFETCH(QList<gid_t>, groupsAfter);
        QFETCH(bool, ruleInstalled);
        QFETCH(bool, writable);
        QFETCH(bool, readable);
        QFETCH(QString, fix);
        const Terminal terminal;
        QVERIFY(!terminal.path().isEmpty());
        const QByteArray path = terminal.path().toLocal8Bit();
        // Changing the owner needs root, so the test normally runs as root, and the user under
        // test is passed as data rather than being the one running it.
        if (::chown(path.constData(), 0, LpGroup) != 0)
            QSKIP("giving the pseudo-terminal to root:lp needs root");
        QCOMPARE(::chmod(path.constData(), mode), 0);
        QTemporaryDir dir;
        // A path in a fresh directory, so a rule installed on the machine running the test cannot
        // change the result.
        const QString rule = dir.filePath(QString::fromLatin1(UdevRuleName));
        if (ruleInstalled) {
            // Opening for writing creates an empty file: its presence is all that the row sets up.
            QFile file(rule);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const DeviceUser user{uid, u"shop"_s, groups, groupsAfter};
        const DeviceAccess access = CheckDeviceAccess(terminal.path(), user, rule);
        QVERIFY(access.exists && access.device);
        QCOMPARE(access.owner, u"root"_s);
        QCOMPARE(access.group, u"lp"_s);
        // Permission bits only, without the file type that stat keeps in the same field.
        QCOMPARE(access.mode, mode);
        QCOMPARE(access.writable, writable);
        QCOMPARE(access.readable, readable);
        // A user who may write gets no advice, even when reading is refused, as with mode 0620.
        if (fix.isEmpty()) {
            QCOMPARE(access.problem, QString());
            return;
        }
        // Why, then what to do.
        QVERIFY2(access.problem.startsWith(
                     u"You (shop) may not write to %1: it belongs to user "
                     u"root and group lp, mode %2."_s.arg(terminal.path(), ModeText(mode))),
                 qPrintable(access.problem));
        QVERIFY2(access.problem.contains(fix), qPrintable(access.problem));
    }

    void notADevice_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("said");
        QTest::addRow("missing") << false << u"does not exist"_s;
        QTest::addRow("a regular file") << true << u"is not a device"_s;
    }
    void notADevice()
    {
        QFETCH(bool, exists);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"lp0"_s);
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Called without a user or rule path: neither matters for a path that is not a device.
        const DeviceAccess access = CheckDeviceAccess(path);
        QCOMPARE(access.exists, exists);
        QVERIFY(!access.device && !access.writable);
        QVERIFY2(access.problem.contains(said), qPrintable(access.problem));
    }

    // The link that cannot open a device says what the set-up says, not "permission denied".
    void linkSaysWhatToDo()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(u"lp4"_s);
        const auto link = DevicePrinterLink(missing);
        try {
            // Opening must throw. QFAIL records the failure and returns, so a link that opens
            // cannot pass unnoticed.
            link->open(std::chrono::seconds(1));
            QFAIL("opened a device that does not exist");
        } catch (const XpError &e) {
            QVERIFY2(e.message().contains(u"cannot be reached: %1 does not exist: check that the "
                                          u"printer is plugged in"_s.arg(missing)),
                     qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDeviceAccess)
#include "tst_deviceaccess.moc"
