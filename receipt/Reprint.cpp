/*
 * Adds one line to a receipt text just below its merchant-name line. MarkReprint only builds the
 * label with date and time; InsertUnderMerchant finds the place and returns a new text.
 */
#include "Reprint.h"

#include "Receipt.h"
#include "ReceiptLayout.h"
#include "ReceiptPicture.h"

#include "base/Concat.h"

using namespace Qt::StringLiterals;
using namespace ReceiptLayout;

namespace {

constexpr QStringView ReprintLabel = u"重印";

} // namespace

QString MarkReprint(const QString &printedText, const QDateTime &at)
{
    return InsertUnderMerchant(printedText,
                               Concat({ReprintLabel, u" ", FormatInvoiceDate(at.date()), u" ",
                                       at.time().toString(u"HH:mm"_s)}));
}

QString InsertUnderMerchant(const QString &printedText, const QString &line)
{
    const QStringView text(printedText);
    qsizetype merchantLine = 0;
    while (text.mid(merchantLine).startsWith(BlankUnit))
        merchantLine += BlankUnit.size();
    // A logo stands above the merchant's name.
    const qsizetype firstEnd = printedText.indexOf(LineBreak, merchantLine);
    // firstEnd counts from the start of the whole text, so merchantLine is subtracted to get the
    // line's length.
    if (firstEnd >= 0 && ParsePictureLine(text.mid(merchantLine, firstEnd - merchantLine)))
        merchantLine = firstEnd + 1;

    const QString mark = Concat({line, LineBreak});
    const qsizetype lineEnd = printedText.indexOf(LineBreak, merchantLine);
    if (lineEnd < 0)
        return Concat({printedText, LineBreak, mark});
    QString marked = printedText;
    // The mark goes in after the merchant line's own break and brings one itself, so the following
    // line stays separate.
    marked.insert(lineEnd + 1, mark);
    return marked;
}
