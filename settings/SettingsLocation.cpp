/*
 * Derives the pair of paths from what the file system allows at the moment of the call, without
 * creating or changing anything.
 */
#include "SettingsLocation.h"

#include <QDir>
#include <QFileInfo>

SettingsFiles ChooseSettingsFiles(const QString &executableDir, const QString &configDir)
{
    const QString besideProgram = QDir(executableDir).filePath(SettingsFileName.toString());
    const QFileInfo folder(executableDir);
    const QFileInfo beside(besideProgram);
    if ((folder.isDir() && folder.isWritable()) || (beside.isFile() && beside.isWritable()))
        return {besideProgram, besideProgram};
    const QString inConfig = QDir(configDir).filePath(SettingsFileName.toString());
    // Read and save paths differ until a file exists in configDir.
    if (!QFileInfo::exists(inConfig) && beside.isFile())
        return {besideProgram, inConfig};
    return {inConfig, inConfig};
}
