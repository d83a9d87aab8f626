#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class QLabel;

// Says what a wait is for while the program waits for a printer with user input held back:
// after `delay`, a busy cursor and a line at the foot of the active window. Both go when the
// notice goes; a wait shorter than the delay shows nothing.
class WaitNotice
{
public:
    static constexpr std::chrono::milliseconds DefaultDelay{500};

    explicit WaitNotice(QString text, std::chrono::milliseconds delay = DefaultDelay);
    ~WaitNotice();
    WaitNotice(const WaitNotice &) = delete;
    WaitNotice &operator=(const WaitNotice &) = delete;

private:
    void show();

    QString m_text;
    QTimer m_timer;
    QPointer<QLabel> m_line;
    bool m_busyCursor = false;
};
