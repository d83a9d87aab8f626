#pragma once

// Ends the event loop once a window has painted for the first time, so that a whole-process
// run measures start-up to the first frame and nothing after it.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

class QuitOnFirstPaint : public QObject
{
public:
    explicit QuitOnFirstPaint(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
        // A window that never paints must not hang the benchmark.
        QTimer::singleShot(10'000, this, [] {
            std::fputs("no paint within 10 s\n", stderr);
            QCoreApplication::exit(2);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Queued, so that this paint completes and reaches the backing store first.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};
