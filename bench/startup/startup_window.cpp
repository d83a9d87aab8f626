// Starts the main window as the program does, on the settings file named on the command line,
// and quits on its first paint.
//
//   startup_window SETTINGS.ini            run once
//   startup_window --print-size SETTINGS.ini  print the window's size as WxH and quit
//   startup_window --trace SETTINGS.ini       run once, printing when each phase ended and
//                                             which print libraries the first paint mapped

#include "FirstPaint.h"

#include "app/Application.h"
#include "platform/Desktop.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// No dialog may stop an unattended run: the start-up question is never drawn, and errors go
// to stderr.
class QuietDesktop : public Desktop
{
public:
    bool askYesNo(const QString &, bool) override { return false; }
    void showInfo(const QString &text) override { report(text); }
    void showError(const QString &text) override { report(text); }
    void showWarning(const QString &text) override { report(text); }
    bool openUrl(const QString &) override { return false; }
    int drawZeroToNine() override { return 0; }
    std::optional<PickedFont> chooseFont(const QFont &, const QColor &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const QString &) override { return std::nullopt; }

    bool failed = false;

private:
    void report(const QString &text)
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        failed = true;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const bool printSize = argc == 3 && std::strcmp(argv[1], "--print-size") == 0;
    const bool trace = argc == 3 && std::strcmp(argv[1], "--trace") == 0;
    if (argc != 2 && !printSize && !trace) {
        std::fputs("usage: startup_window [--print-size | --trace] SETTINGS.ini\n", stderr);
        return 2;
    }
    // Time since main began, the main thread's CPU time since the process began (loading the
    // libraries included), and the resident memory split into heap and mapped files.
    const auto phase = [&](const char *name) {
        if (!trace)
            return;
        QFile status(QStringLiteral("/proc/self/status"));
        QByteArray memory;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("RssAnon") || line.startsWith("RssFile"))
                    memory += line.simplified() + "  ";
            }
        }
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        std::fprintf(stderr, "%8.1f ms  %8.1f ms CPU  %-16s %s\n",
                     double(clock.nsecsElapsed()) / 1e6,
                     double(cpu.tv_sec) * 1e3 + cpu.tv_nsec / 1e6, name, memory.constData());
    };
    // The libraries only the print commands need; start-up should map none of them.
    const auto printLibraries = [&] {
        if (!trace)
            return;
        QFile maps(QStringLiteral("/proc/self/maps"));
        QSet<QByteArray> mapped;
        if (maps.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : maps.readAll().split('\n')) {
                const QByteArray file = line.mid(line.lastIndexOf('/') + 1);
                for (const char *name :
                     {"libQt6PrintSupport", "libQt6Sql", "libcups", "printcommands"})
                    if (file.startsWith(name))
                        mapped.insert(file);
            }
        }
        QByteArray list;
        for (const QByteArray &file : mapped)
            list += ' ' + file;
        std::fprintf(stderr, "print libraries mapped at first paint:%s\n",
                     list.isEmpty() ? " none" : list.constData());
    };
    phase("application");
    QuietDesktop desktop;
    SetDesktop(&desktop);
    SetUpApplication();

    int result = 0;
    {
        MainWindow window(QString::fromLocal8Bit(argv[argc - 1]));
        phase("window built");
        if (printSize) {
            std::printf("%dx%d\n", window.width(), window.height());
            return 0;
        }
        new QuitOnFirstPaint(&window);
        window.show();
        phase("shown");
        result = app.exec();
        phase("painted");
        printLibraries();
    }
    phase("window destroyed");
    SetDesktop(nullptr);
    return desktop.failed ? 1 : result;
}
