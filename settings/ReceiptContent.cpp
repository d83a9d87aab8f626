/*
 * Carries receipt content between the window's settings and its own struct, trimming the texts
 * only when they are read out.
 */
#include "ReceiptContent.h"

#include "Settings.h"

ReceiptContent ReceiptContentOf(const WindowSettings &s)
{
    ReceiptContent content;
    content.logo = s.receiptLogo.trimmed();
    content.qrText = s.receiptQrText.trimmed();
    content.qrImage = s.receiptQrImage.trimmed();
    content.qrCaption = s.receiptQrCaption.trimmed();
    // Any nonzero value counts as on, so 2 returns through SetReceiptContent as 1.
    content.number = s.receiptNumber != 0;
    return content;
}

void SetReceiptContent(WindowSettings &s, const ReceiptContent &content)
{
    s.receiptLogo = content.logo;
    s.receiptQrText = content.qrText;
    s.receiptQrImage = content.qrImage;
    s.receiptQrCaption = content.qrCaption;
    s.receiptNumber = content.number ? 1 : 0;
}
