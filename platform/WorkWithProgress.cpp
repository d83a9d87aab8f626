#include "WorkWithProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <limits>
#include <memory>

void RunOnWorker(QWidget *parent, const ProgressDialogTexts &texts, WorkProgress &progress,
                 const std::function<void()> &run)
{
    QProgressDialog dialog(texts.label, texts.cancel, 0, 0, parent);
    dialog.setObjectName(texts.objectName);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);

    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            run();
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] { progress.cancel(); });
    // The dialog polls the work's figures: the work never waits for the interface.
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        // The dialog counts in int; the figures are scaled down to fit.
        const qint64 total = progress.total();
        if (total <= 0)
            return;
        const qint64 scale = total / std::numeric_limits<int>::max() + 1;
        dialog.setMaximum(int(total / scale));
        dialog.setValue(int(progress.done() / scale));
    });
    dialog.show();
    poll.start();
    worker->start();
    loop.exec();
    worker->wait();
    poll.stop();
    dialog.close();

    if (failure)
        std::rethrow_exception(failure);
}
