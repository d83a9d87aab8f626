#include "settings/SettingsLocation.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// printerset.ini stays beside the program where it can be written there, and moves to the
// user's configuration folder where it cannot (an installed program).
class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void besideAWritableProgram()
    {
        QTemporaryDir program;
        QCOMPARE(ChooseSettingsPath(program.path(), u"/config"_s),
                 QDir(program.path()).filePath(u"printerset.ini"_s));
    }

    void userFolderWhenTheProgramFolderCannotBeWritten()
    {
        // A folder under a regular file can be neither created nor written, even by root.
        QTemporaryDir scratch;
        const QString blocker = scratch.filePath(u"file"_s);
        QFile(blocker).open(QIODevice::WriteOnly);
        const QString config = scratch.filePath(u"config/xiaopiao"_s);
        const QString path = ChooseSettingsPath(blocker + u"/bin"_s, config);
        QCOMPARE(path, config + u"/printerset.ini"_s);

        // The first print creates the folder.
        WindowSettings s;
        s.merchant = u"Shop"_s;
        SaveSettingsFile(path, s);
        QVERIFY(QFile::exists(path));
        WindowSettings back;
        SettingsPart reached = SettingsPart::Complete;
        LoadSettingsFile(path, back, &reached);
        QCOMPARE(back.merchant, u"Shop"_s);
    }

    void unwritableProgramFolderWithAWritableFile()
    {
        if (geteuid() == 0)
            QSKIP("root writes every folder; the rule is exercised as a normal user");
        QTemporaryDir program;
        QFile(QDir(program.path()).filePath(u"printerset.ini"_s)).open(QIODevice::WriteOnly);
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(ChooseSettingsPath(program.path(), u"/config"_s),
                 QDir(program.path()).filePath(u"printerset.ini"_s));
        QFile::setPermissions(program.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
