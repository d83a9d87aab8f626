#pragma once

#include <QDateTime>
#include <QString>

// The text of a receipt printed again: the stored text with the line "重印 <yyyy/mm/dd hh:mm>"
// right after the merchant name.
QString MarkReprint(const QString &printedText, const QDateTime &at);
