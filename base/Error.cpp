/*
 * Builds the write-failure message, resolving a relative path against the current directory.
 */
#include "Error.h"

#include <QCoreApplication>
#include <QFileInfo>

QString UnableToWriteText(const QString &path)
{
    return QCoreApplication::translate("Error", "Unable to write to %1")
        .arg(QFileInfo(path).absoluteFilePath());
}
