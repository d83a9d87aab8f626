#include "Reprint.h"

#include "Receipt.h"

QString MarkReprint(const QString &printedText, const QDateTime &at)
{
    const QString unit = QStringLiteral(" \r\n\n");
    qsizetype pos = 0;
    while (printedText.mid(pos, unit.size()) == unit)
        pos += unit.size();
    const qsizetype end = printedText.indexOf(u'\n', pos);
    const qsizetype insertAt = end < 0 ? printedText.size() : end + 1;
    QString result = printedText;
    result.insert(insertAt, QStringLiteral(u"重印 ") + FormatInvoiceDate(at.date()) + u' '
                                + at.toString(QStringLiteral("HH:mm")) + u'\n');
    return result;
}
