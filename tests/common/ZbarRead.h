#pragma once

// Reading a QR code back as a phone would: zbarimg (zbar-tools) on a picture file.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ZbarRead {

// The text of every code zbarimg finds in the picture file, one line each (--raw: no type
// prefix); `error` says what went wrong when it could not run.
inline QString ReadFile(const QString &path, QString *error = nullptr)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(60000)) {
        if (error)
            *error = QStringLiteral("zbarimg did not run: %1").arg(zbar.errorString());
        return QString();
    }
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The same for an image, written `scale` times larger (dot for dot) into `folder`.
inline QString Read(const QImage &image, const QString &folder, int scale = 1,
                    QString *error = nullptr)
{
    const QString path = QDir(folder).filePath(QStringLiteral("code.png"));
    const QImage big
        = image.convertToFormat(QImage::Format_RGB32)
              .scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!big.save(path, "PNG")) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return QString();
    }
    return ReadFile(path, error);
}

} // namespace ZbarRead
