/*
 * Shows a busy cursor and a line of text once a single-shot timer runs out, and undoes both on
 * destruction. The timer fires only while its thread runs an event loop, so the wait must process
 * events for the notice to appear.
 */
#include "WaitNotice.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>

#include <utility>

namespace {

constexpr int LineMargin = 6;

// The window the cashier looks at: the active one, else the program's main window.
QWidget *watchedWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qobject_cast<QMainWindow *>(top))
            return top;
    }
    return nullptr;
}

} // namespace

WaitNotice::WaitNotice(QString text, std::chrono::milliseconds delay)
    : m_text(std::move(text))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { show(); });
    m_timer.start(delay);
}

WaitNotice::~WaitNotice()
{
    // The QPointer is null if no line was shown or its window has already deleted the label, and
    // deleting null does nothing.
    delete m_line.data();
    // Override cursors stack, so only the one set here is popped.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

void WaitNotice::show()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_busyCursor = true;
    QWidget *window = watchedWindow();
    if (!window)
        return;
    auto *line = new QLabel(m_text, window);
    line->setObjectName(QStringLiteral("waitNotice"));
    line->setFrameShape(QFrame::Box);
    line->setAutoFillBackground(true);
    line->setBackgroundRole(QPalette::ToolTipBase);
    line->setForegroundRole(QPalette::ToolTipText);
    line->setMargin(LineMargin);
    line->setWordWrap(true);
    const int width = window->width() - 2 * LineMargin;
    const int height = line->heightForWidth(width);
    line->setGeometry(LineMargin, window->height() - height - LineMargin, width, height);
    line->raise();
    line->show();
    m_line = line;
}
