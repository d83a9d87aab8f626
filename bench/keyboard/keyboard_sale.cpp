// A sale keyed as a busy counter keys it, replayed with real X input (xdotool) on the program's
// main window: three known products found by their pinyin initials, each with its quantity,
// and Ctrl+P, to an emulated network receipt printer on 127.0.0.1 that confirms each receipt.
// Counts the keys pressed besides the names and figures typed, and times the print key to the
// question after printing, and the first key to it.
//
//   keyboard_sale [ROUNDS]      on the X server DISPLAY names (an Xvfb of its own: see
//                               bench/README.md); prints one line per round and the medians

#include "tests/common/TwoWayPrinter.h"

#include "app/Application.h"
#include "app/MainWindow.h"
#include "platform/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The keys of one sale, one xdotool command each: names and figures typed (40 ms a key), the
// other keys pressed.
const QList<QStringList> SaleKeys = {{u"type"_s, u"--delay"_s, u"40"_s, u"kf"_s},
                                     {u"key"_s, u"Return"_s},
                                     {u"type"_s, u"--delay"_s, u"40"_s, u"2"_s},
                                     {u"key"_s, u"Return"_s},
                                     {u"type"_s, u"--delay"_s, u"40"_s, u"kl"_s},
                                     {u"key"_s, u"Return"_s},
                                     {u"type"_s, u"--delay"_s, u"40"_s, u"1"_s},
                                     {u"key"_s, u"Return"_s},
                                     {u"type"_s, u"--delay"_s, u"40"_s, u"mb"_s},
                                     {u"key"_s, u"Return"_s},
                                     {u"type"_s, u"--delay"_s, u"40"_s, u"3"_s},
                                     {u"key"_s, u"Return"_s},
                                     {u"key"_s, u"ctrl+p"_s}};

// Runs the sale's commands one after the other, 50 ms apart, while the window takes them.
void keySale()
{
    for (const QStringList &command : SaleKeys) {
        QProcess::execute(u"xdotool"_s, command);
        QThread::msleep(50);
    }
}

// Answers the question Yes, so that the next round starts on an empty receipt, and notes when
// it was asked.
class TimedDesktop final : public Desktop
{
public:
    bool askYesNo(const QString &, bool) override
    {
        asked = clock.nsecsElapsed();
        return true;
    }
    void showInfo(const QString &text) override { problems.append(text); }
    void showError(const QString &text) override { problems.append(text); }
    void showWarning(const QString &text) override { problems.append(text); }
    bool openUrl(const QString &) override { return false; }
    int drawZeroToNine() override { return 0; }
    std::optional<PickedFont> chooseFont(const QFont &, const QColor &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const QString &) override { return std::nullopt; }

    QElapsedTimer clock;
    std::optional<qint64> asked;
    QStringList problems;
};

// Counts the keys pressed: text keys (names and figures) apart from the others, and notes when
// the first key and the print key came. A key event passed on to a parent counts once.
class KeyCounter final : public QObject
{
public:
    explicit KeyCounter(const QElapsedTimer &clock)
        : m_clock(clock)
    {}
    int textKeys = 0;
    int otherKeys = 0;
    std::optional<qint64> first;
    std::optional<qint64> printKey;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A key bound to a shortcut (Ctrl+P) comes as a shortcut override, never pressed.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool printKeys = key->key() == Qt::Key_P && (key->modifiers() & Qt::ControlModifier);
        if (event->type() == QEvent::ShortcutOverride && !printKeys)
            return false;
        // The same key passed on to a parent has the same time stamp.
        const std::pair seen{key->timestamp(), key->key()};
        if (seen == m_last)
            return false;
        m_last = seen;
        if (key->key() == Qt::Key_Control || key->isAutoRepeat())
            return false;
        const qint64 now = m_clock.nsecsElapsed();
        if (!first)
            first = now;
        const bool text = !key->text().isEmpty() && key->text().front().isPrint()
                          && !(key->modifiers() & Qt::ControlModifier);
        ++(text ? textKeys : otherKeys);
        if (printKeys)
            printKey = now;
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    std::pair<quint64, int> m_last{0, 0};
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    SetUpApplication();
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    TwoWayPrinter printer;
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"printerset.ini"_s);
    QFile file(ini);
    if (printer.port() == 0 || !file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[sp]\n0=咖啡|12\n1=可乐|3\n2=面包|5.5\n[print]\nqk=0\nhk=0\n[escpos]\n"
               "connection=network\nhost=127.0.0.1\nport="
               + QByteArray::number(printer.port()) + "\n");
    file.close();

    TimedDesktop desktop;
    desktop.clock.start();
    SetDesktop(&desktop);
    MainWindow window(ini);
    window.show();
    window.activateWindow();
    KeyCounter keys(desktop.clock);
    app.installEventFilter(&keys);
    // Keys go to the window under the pointer when no window manager gives the focus.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 1000)
        app.processEvents(QEventLoop::AllEvents, 50);
    const QPoint inside = window.centralWidget()->mapToGlobal(QPoint(4, 4));
    QProcess::execute(u"xdotool"_s,
                      {u"mousemove"_s, QString::number(inside.x()), QString::number(inside.y())});
    QApplication::setActiveWindow(&window);

    QList<double> toQuestion;
    QList<double> wholeSale;
    std::printf("round  keys-besides-text  print-key-to-question-ms  first-key-to-question-ms\n");
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            app.processEvents(QEventLoop::AllEvents, 50);
        keys.textKeys = keys.otherKeys = 0;
        keys.first.reset();
        keys.printKey.reset();
        desktop.asked.reset();
        std::unique_ptr<QThread> typist(QThread::create(keySale));
        typist->start();
        QElapsedTimer limit;
        limit.start();
        while (!desktop.asked && limit.elapsed() < 30000)
            app.processEvents(QEventLoop::AllEvents, 5);
        typist->wait();
        if (!desktop.asked || !keys.printKey || !desktop.problems.isEmpty()) {
            std::fprintf(stderr, "round %d: no question (%s); %d text keys, %d others seen\n",
                         round + 1, qPrintable(desktop.problems.join(u"; "_s)), keys.textKeys,
                         keys.otherKeys);
            return 1;
        }
        const double print = double(*desktop.asked - *keys.printKey) / 1e6;
        const double whole = double(*desktop.asked - *keys.first) / 1e6;
        toQuestion.append(print);
        wholeSale.append(whole);
        std::printf("%5d  %17d  %24.1f  %24.1f\n", round + 1, keys.otherKeys, print, whole);
    }
    std::printf("median %40.1f  %24.1f\n", median(toQuestion), median(wholeSale));
    std::printf("keys besides names and figures: %d for 3 goods lines and the print\n",
                keys.otherKeys);
    SetDesktop(nullptr);
    return 0;
}
