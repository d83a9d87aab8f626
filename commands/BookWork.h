#pragma once

// A read of a book of receipts on a worker thread, behind a progress dialog with Cancel
// (platform/WorkWithProgress.h). A book's connection serves the thread that opened it, so the
// read runs on a book of its own, opened on the worker: a distant server that hangs holds up
// the worker, never the window.

#include "journal/ReceiptBook.h"
#include "platform/WorkWithProgress.h"

#include <QScopeGuard>

#include <memory>
#include <utility>

// Opens a book with `open` on a worker thread and returns what `read(book, progress)` returns
// there; throws what either throws. `read` runs while the dialog shows and may tell it how far
// it is through `progress`, which also says when the person cancelled.
template<typename Read>
auto ReadWithProgress(QWidget *parent, const ProgressDialogTexts &texts, OpenBook open, Read &&read)
{
    return RunWithProgress(parent, texts, [&](WorkProgress &progress) {
        const std::unique_ptr<ReceiptBook> book = open();
        // Cancel cuts a read that waits on a server; the book's line outlives it.
        progress.setInterrupt(book->interrupter());
        const auto forget = qScopeGuard([&] { progress.setInterrupt({}); });
        return read(std::as_const(*book), progress);
    });
}
