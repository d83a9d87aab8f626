#pragma once

// The desktop seam (Desktop) and the message boxes, error box and event-handler guard built on
// it.

#include <QColor>
#include <QDate>
#include <QFont>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class QMessageBox;

// A confirmed font choice; colour is set only when the user picked one.
struct PickedFont
{
    QFont font;
    std::optional<QColor> colour;
};

// What the program asks of the desktop: questions, notices, warnings, the error box, the font
// chooser, the save-file chooser, opening a web address and the start-up draw. The real one shows
// Qt dialogs; tests install a scripted one.
class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual bool askYesNo(const QString &text, bool topmost) = 0;
    virtual void showInfo(const QString &text) = 0;
    virtual void showError(const QString &text) = 0; // text already in its final form
    virtual void showWarning(const QString &text) = 0;
    virtual bool openUrl(const QString &target) = 0;
    virtual int drawZeroToNine() = 0;
    // The print font chooser; nullopt when cancelled.
    virtual std::optional<PickedFont> chooseFont(const QFont &font, const QColor &colour) = 0;
    // The CSV file to write, offered under `suggestedName`; nullopt when cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString &suggestedName) = 0;
    // Today's date on the till's clock.
    virtual QDate today() { return QDate::currentDate(); }
};

Desktop &CurrentDesktop();
// Installs another desktop (nullptr restores the real one); the caller keeps ownership.
void SetDesktop(Desktop *desktop);

// The three notice boxes titled "提示".
bool AskYesNoTopmost(const QString &text);
void ShowInfo(const QString &text);
bool AskYesNo(const QString &text);
// Something the user should act on that is no failure of the command, e.g. a journal found
// altered: under the application's title, with the warning icon.
void ShowWarning(const QString &text);

// The standard error box: the message, with a full stop (。 in Chinese) added unless it already
// ends in one or in a character at or below the full stop.
void ShowStandardError(const QString &message);
QString StandardErrorText(const QString &message);

// Hands a web address or path to the desktop; no message either way.
bool ShellOpen(const QString &target);
// Opens a web address in the browser; an info box says so when there is none to open it.
void OpenWebAddress(const QString &address);

// Offers to set an unusable receipt journal aside as `asideName` and start a new one.
bool AskSetAsideJournal(const QString &problem, const QString &asideName);

// The boxes as the real desktop shows them, for tests that check their configuration.
enum class BoxKind { YesNoTopmost, Info, YesNo, Error, Warning };
std::unique_ptr<QMessageBox> MakeMessageBox(BoxKind kind, const QString &text);

// The application's title, shown on the error box and the main window.
QString ApplicationTitle();

// Runs an event handler: an error that escapes it is shown in the standard error box and the
// program goes on with the next event.
template<typename Handler>
void RunGuarded(Handler &&handler);

void ShowEscapedError(std::exception_ptr error);

template<typename Handler>
void RunGuarded(Handler &&handler)
{
    try {
        handler();
    } catch (...) {
        ShowEscapedError(std::current_exception());
    }
}
