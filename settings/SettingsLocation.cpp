#include "SettingsLocation.h"

#include <QDir>
#include <QFileInfo>

QString ChooseSettingsPath(const QString &executableDir, const QString &configDir)
{
    const QString besideProgram = QDir(executableDir).filePath(SettingsFileName);
    const QFileInfo folder(executableDir);
    const QFileInfo file(besideProgram);
    if ((folder.isDir() && folder.isWritable()) || (file.isFile() && file.isWritable()))
        return besideProgram;
    return QDir(configDir).filePath(SettingsFileName);
}
