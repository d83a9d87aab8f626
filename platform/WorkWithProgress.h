#pragma once

// Work that may take long (a check of a whole journal, a read of a distant server) on a thread
// of its own, while a window-modal progress dialog shows how far it is and offers to cancel:
// the window keeps painting, and no connection of the interface thread has a read open across
// events. The work makes its own connections on its thread.

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

// What the work and the dialog share; either side may use it from its own thread.
class WorkProgress
{
public:
    // The work says how far it is: `done` of `total` (the dialog shows a busy bar while the
    // total is 0). False once the person cancelled: the work should stop soon.
    bool report(qint64 done, qint64 total)
    {
        m_done = done;
        m_total = total;
        return !m_cancelled;
    }
    bool cancelled() const { return m_cancelled; }
    // How to stop the work at once when the person cancels, for work that waits on something
    // that may never answer (a server's connection to cut); called at once when the person has
    // cancelled already. Empty: the work only looks at cancelled().
    void setInterrupt(std::function<void()> interrupt)
    {
        std::lock_guard lock(m_mutex);
        m_interrupt = std::move(interrupt);
        if (m_cancelled && m_interrupt)
            m_interrupt();
    }

    // The dialog's side.
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        if (m_interrupt)
            m_interrupt();
    }

private:
    std::mutex m_mutex;
    std::function<void()> m_interrupt;
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_cancelled{false};
};

// The dialog's words, and its object name for whoever looks for it.
struct ProgressDialogTexts
{
    QString label;
    QString cancel;
    QString objectName;
    // The dialog shows after this long, so that a quick read does not flash it; the windows
    // take no input meanwhile.
    int showAfterMs = 0;
};

// What the work throws when it failed after the person cancelled it: nothing to say.
class WorkCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Runs `run` on a thread of its own and returns once it has ended, the dialog shown meanwhile
// and closed after. Cancel tells the work, through `progress`. What `run` throws is caught on
// its thread and thrown again here; WorkCancelled in its place when the person had cancelled.
void RunOnWorker(QWidget *parent, const ProgressDialogTexts &texts, WorkProgress &progress,
                 const std::function<void()> &run);

// `work(progress)` on a worker thread (RunOnWorker); returns what it returned.
template<typename Work>
auto RunWithProgress(QWidget *parent, const ProgressDialogTexts &texts, Work &&work)
{
    using Result = std::invoke_result_t<Work &, WorkProgress &>;
    WorkProgress progress;
    std::optional<Result> result;
    RunOnWorker(parent, texts, progress, [&] { result.emplace(work(progress)); });
    return std::move(*result);
}
