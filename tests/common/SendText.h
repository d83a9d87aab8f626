#pragma once

// A text handed to a CUPS queue as a print hands it over, without a record and without
// following the job: rendered for the queue's ReceiptTarget (drawn, or ESC/POS for a queue
// without a driver) and submitted.

#include "printing/ReceiptTarget.h"

#include <QString>

namespace SendText {

// To `queue` as looked up before; its readiness is the caller's.
inline SentJob ToQueue(const CupsQueueFacts &queue, const QString &text,
                       const FontRecord &font = {}, const EscPosOptions &escpos = {},
                       const QString &title = QString(), const ReceiptPictures &pictures = {})
{
    const auto target = ReceiptTarget::ForQueue(queue, font, escpos);
    return target->send(target->render(text, pictures), title);
}

// To the default queue once it is ready, as the print command goes: "is not ready: ..." or
// "did not accept the job: ..." otherwise.
inline SentJob ToDefaultQueue(const QString &text, const FontRecord &font = {},
                              const EscPosOptions &escpos = {}, const QString &title = QString(),
                              const ReceiptPictures &pictures = {})
{
    const auto target = ReceiptTarget::For(ReceiptPrinterSetup{}, font, escpos);
    target->checkReady();
    return target->send(target->render(text, pictures), title);
}

} // namespace SendText
