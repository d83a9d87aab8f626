#include "Error.h"

#include <QFileInfo>

QString UnableToWriteText(const QString &path)
{
    return QStringLiteral("Unable to write to %1").arg(QFileInfo(path).absoluteFilePath());
}
