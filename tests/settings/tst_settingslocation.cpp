#include "common/ReadOnlyFolder.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString readMerchant(const QString &path)
{
    IniFile ini(path);
    ini.load();
    return ini.value(u"user"_s, u"dw"_s).value_or(u"(none)"_s);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// printerset.ini stays beside the program where it can be written there, and moves to the
// user's configuration folder where it cannot (an installed program).
class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void besideAWritableProgram()
    {
        QTemporaryDir program;
        const QString beside = QDir(program.path()).filePath(u"printerset.ini"_s);
        const SettingsFiles files = ChooseSettingsFiles(program.path(), u"/config"_s);
        QCOMPARE(files.readFrom, beside);
        QCOMPARE(files.saveTo, beside);
    }

    void userFolderWhenTheProgramFolderCannotBeWritten()
    {
        // A folder under a regular file can be neither created nor written, even by root.
        QTemporaryDir scratch;
        const QString blocker = scratch.filePath(u"file"_s);
        QFile(blocker).open(QIODevice::WriteOnly);
        const QString config = scratch.filePath(u"config/xiaopiao"_s);
        const SettingsFiles files = ChooseSettingsFiles(blocker + u"/bin"_s, config);
        QCOMPARE(files.readFrom, config + u"/printerset.ini"_s);
        QCOMPARE(files.saveTo, files.readFrom);

        // The first print creates the folder.
        Settings s;
        s.merchant.name = u"Shop"_s;
        SaveSettingsFile(files.saveTo, s, files.readFrom);
        QCOMPARE(readMerchant(files.saveTo), u"Shop"_s);
    }

    // An administrator's install with a file nobody may write: it is read as the starting
    // point, every save goes to the user's folder, and from then on that file is the one.
    void readOnlyFileBesideTheProgramIsTheStartingPoint()
    {
        QTemporaryDir scratch;
        const QString program = scratch.filePath(u"bin"_s);
        QVERIFY(QDir().mkpath(program));
        const QString beside = program + u"/printerset.ini"_s;
        QVERIFY(writeFile(beside, "[user]\ndw=Admin\n[other]\nkeep=1\n"));
        const QString config = scratch.filePath(u"config"_s);
        {
            ReadOnlyFolder readOnly(program);
            if (!readOnly.ok())
                QSKIP(qPrintable(readOnly.why()));
            const SettingsFiles files = ChooseSettingsFiles(program, config);
            QCOMPARE(files.readFrom, beside);
            QCOMPARE(files.saveTo, config + u"/printerset.ini"_s);
            Settings s;
            LoadSettingsFile(files.readFrom, s);
            QCOMPARE(s.merchant.name, u"Admin"_s);
            s.merchant.name = u"Mine"_s;
            SaveSettingsFile(files.saveTo, s, files.readFrom);

            const SettingsFiles next = ChooseSettingsFiles(program, config);
            QCOMPARE(next.readFrom, files.saveTo);
            QCOMPARE(next.saveTo, files.saveTo);
        }
        QCOMPARE(readMerchant(beside), u"Admin"_s);
        QCOMPARE(readMerchant(config + u"/printerset.ini"_s), u"Mine"_s);
        IniFile ini(config + u"/printerset.ini"_s);
        ini.load();
        QCOMPARE(ini.value(u"other"_s, u"keep"_s), std::optional<QString>(u"1"_s));
    }

    // A file the user may write in a folder the user may not: no temporary file can go beside
    // it, so it is written in place, and every print still saves.
    void writableFileInAFolderTheUserCannotWrite()
    {
        QTemporaryDir scratch;
        const QString program = scratch.filePath(u"bin"_s);
        QVERIFY(QDir().mkpath(program));
        const QString beside = program + u"/printerset.ini"_s;
        QVERIFY(writeFile(beside, "[user]\ndw=Old\n[other]\nkeep=1\n"));
        QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::WriteGroup | QFile::ReadOther
                                          | QFile::WriteOther);
        const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(scratch.path(), readAndEnter | QFile::WriteOwner);
        QFile::setPermissions(program, readAndEnter); // no one but root may write it

        // Root writes every folder, so the save runs as a user who is not root.
        QProcess helper;
        const QString config = scratch.filePath(u"config"_s);
        if (geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
            if (setpriv.isEmpty())
                QSKIP("setpriv is not installed");
            helper.start(setpriv, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                                   QStringLiteral(XP_SETTINGS_HELPER), program, config, u"New"_s});
        } else {
            helper.start(QStringLiteral(XP_SETTINGS_HELPER), {program, config, u"New"_s});
        }
        QVERIFY(helper.waitForFinished(30000));
        const QString output = QString::fromLocal8Bit(helper.readAllStandardOutput());
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(output, beside + u'\n' + beside + u'\n');
        QCOMPARE(readMerchant(beside), u"New"_s);
        IniFile ini(beside);
        ini.load();
        QCOMPARE(ini.value(u"other"_s, u"keep"_s), std::optional<QString>(u"1"_s));
        QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"printerset.ini"_s});
        QVERIFY(!QFile::exists(config));
        QFile::setPermissions(program, readAndEnter | QFile::WriteOwner);
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
