#pragma once

#include <QByteArray>
#include <QString>

// The receipt's code page, GBK (Windows code page 936). A character GBK cannot hold, or one
// the encoder would drop, becomes "?".
namespace CodePage {

QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);
// Length in bytes of ToAnsi(text).
qsizetype AnsiLength(const QString &text);

} // namespace CodePage
