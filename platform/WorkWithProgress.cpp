#include "WorkWithProgress.h"

#include "platform/Desktop.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <limits>
#include <memory>

namespace {

// Keeps the person's input from every window but the dialog while the work runs, before the
// dialog shows and blocks them itself: a click meant for the window waits for the work's end.
class InputHold : public QObject
{
public:
    explicit InputHold(const QWidget *dialog)
        : m_dialog(dialog)
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::Close: {
            const auto *widget = qobject_cast<const QWidget *>(watched);
            return widget && widget != m_dialog && !m_dialog->isAncestorOf(widget);
        }
        default:
            return false;
        }
    }

private:
    const QWidget *m_dialog;
};

} // namespace

void RunOnWorker(QWidget *parent, const ProgressDialogTexts &texts, WorkProgress &progress,
                 const std::function<void()> &run)
{
    QProgressDialog dialog(texts.label, texts.cancel, 0, 0, parent);
    dialog.setObjectName(texts.objectName);
    // Titled as the program's other boxes (else the bare application name, "xiaopiao").
    dialog.setWindowTitle(ApplicationTitle());
    dialog.setWindowModality(Qt::WindowModal);
    // QProgressDialog shows itself after this long, whatever else says.
    dialog.setMinimumDuration(texts.showAfterMs);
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
    const InputHold hold(&dialog);
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &dialog, [&] { dialog.show(); });
    if (texts.showAfterMs > 0)
        showLater.start(texts.showAfterMs);
    else
        dialog.show();
    poll.start();
    worker->start();
    loop.exec();
    worker->wait();
    // Before the dialog closes, which says canceled() too.
    const bool cancelled = progress.cancelled();
    poll.stop();
    showLater.stop();
    dialog.close();

    if (failure && cancelled)
        throw WorkCancelled();
    if (failure)
        std::rethrow_exception(failure);
}
