/*
 * Puts the program's dealings with the user's desktop (message boxes, font and file dialogs,
 * opening an address, a random digit) behind one replaceable object. The free functions near the
 * end ask CurrentDesktop() for it, which gives the object handed to SetDesktop() or else a
 * built-in QtDesktop. QtDesktop takes its message boxes from MakeMessageBox and runs them modally,
 * so a call returns only after the user has answered. ShowEscapedError turns a caught exception
 * into text and sends it the same way through ShowStandardError.
 */
#include "Desktop.h"

#include "app/PrintFontDialog.h"
#include "base/Error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView NoticeTitle = u"提示";
constexpr QStringView SaveFileFilter = u"CSV (*.csv)";

// A Yes/No question answered only by its buttons: Escape and the title bar's close do nothing,
// as with a system Yes/No box.
class YesNoBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    // Left to itself, QMessageBox takes the lone No button as its escape button, so Escape would
    // answer No.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        // clickedButton() is null until a button has been pressed, so a close asked for earlier is
        // refused and exec() goes on waiting.
        if (!clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

class QtDesktop final : public Desktop
{
public:
    bool askYesNo(const QString &text, bool topmost) override
    {
        auto box = MakeMessageBox(topmost ? BoxKind::YesNoTopmost : BoxKind::YesNo, text);
        // For standard buttons exec() returns the button's own value; a result other than Yes
        // counts as No.
        return box->exec() == QMessageBox::Yes;
    }
    void showInfo(const QString &text) override { MakeMessageBox(BoxKind::Info, text)->exec(); }
    void showError(const QString &text) override { MakeMessageBox(BoxKind::Error, text)->exec(); }
    bool openUrl(const QString &target) override
    {
        // fromUserInput also takes a bare host name and supplies the http scheme. The result tells
        // whether the address could be handed over, not whether a page appeared.
        return QDesktopServices::openUrl(QUrl::fromUserInput(target));
    }
    int drawZeroToNine() override
    {
        // Seeded once per start from the clock.
        static std::mt19937 generator(static_cast<std::mt19937::result_type>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        // Both bounds are included, so each digit comes up about once in ten draws;
        // MainWindow::startUp asks its question on a 5.
        return std::uniform_int_distribution<int>(0, 9)(generator);
    }
    std::optional<PickedFont> chooseFont(const QFont &font, const QColor &colour) override
    {
        // The parent is whichever window is active, so the dialog stays above it; with none active
        // the pointer is null and the dialog stands alone.
        PrintFontDialog dialog(font, colour, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return PickedFont{dialog.selectedFont(), dialog.pickedColour()};
    }
    std::optional<QString> chooseSaveFile(const QString &suggestedName) override
    {
        // Offered in the user's documents folder, or the home folder where there is none; a
        // name typed without ".csv" gets it.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QDir(folder).exists())
            folder = QDir::homePath();
        // The path given as the directory ends in a file name: the dialog opens in that folder
        // with the name filled in.
        QFileDialog dialog(QApplication::activeWindow(), QString(),
                           QDir(folder).filePath(suggestedName), SaveFileFilter.toString());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(u"csv"_s);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

QtDesktop &realDesktop()
{
    static QtDesktop desktop;
    return desktop;
}

// Not owned: whoever installs a Desktop keeps it alive until another one, or null, is set.
Desktop *installed = nullptr;

} // namespace

// The built-in desktop is created on the first call that finds nothing installed.
Desktop &CurrentDesktop()
{
    return installed ? *installed : realDesktop();
}

// Null brings the built-in desktop back.
void SetDesktop(Desktop *desktop)
{
    installed = desktop;
}

QString ApplicationTitle()
{
    return QStringLiteral(u"墨梭通用小票打印软件");
}

// Returns the box without showing it. The question boxes need the YesNoBox subclass and special
// window flags; the other two differ in icon and title, an error carrying the application's name.
std::unique_ptr<QMessageBox> MakeMessageBox(BoxKind kind, const QString &text)
{
    // Boxes belong to the application, not to a window: no parent.
    std::unique_ptr<QMessageBox> box;
    switch (kind) {
    case BoxKind::YesNoTopmost:
    case BoxKind::YesNo: {
        box = std::make_unique<YesNoBox>(QMessageBox::Question, NoticeTitle.toString(), text,
                                         QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        // QMessageBox resets the window flags when its modality is set: modality first.
        box->setWindowModality(Qt::ApplicationModal);
        // CustomizeWindowHint drops the default title bar buttons and WindowTitleHint brings back
        // the title alone, so no close button is asked for. YesNoBox::closeEvent still covers a
        // close that comes another way.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (kind == BoxKind::YesNoTopmost)
            flags |= Qt::WindowStaysOnTopHint;
        box->setWindowFlags(flags);
        break;
    }
    case BoxKind::Info:
        box = std::make_unique<QMessageBox>(QMessageBox::Information, NoticeTitle.toString(), text,
                                            QMessageBox::Ok);
        box->setWindowModality(Qt::ApplicationModal);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    case BoxKind::Error:
        box = std::make_unique<QMessageBox>(QMessageBox::Critical, ApplicationTitle(), text,
                                            QMessageBox::Ok);
        box->setWindowModality(Qt::ApplicationModal);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    }
    // Under the default AutoText, a message that looks like HTML would be laid out as rich text
    // instead of shown as written.
    box->setTextFormat(Qt::PlainText);
    return box;
}

bool AskYesNoTopmost(const QString &text)
{
    return CurrentDesktop().askYesNo(text, true);
}

void ShowInfo(const QString &text)
{
    CurrentDesktop().showInfo(text);
}

bool AskYesNo(const QString &text)
{
    return CurrentDesktop().askYesNo(text, false);
}

// Compares the last character's code with that of the full stop: letters, digits and Chinese
// characters lie above it and get one added, while a text ending in a full stop, an exclamation
// mark or a closing bracket stays as it is. "Disk full" becomes "Disk full."; an empty message
// stays empty.
QString StandardErrorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowStandardError(const QString &message)
{
    CurrentDesktop().showError(StandardErrorText(message));
}

bool ShellOpen(const QString &target)
{
    return CurrentDesktop().openUrl(target);
}

// Rethrows the exception to sort it by type. The pointer must not be null, as rethrowing a null
// one is undefined.
void ShowEscapedError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const XpError &e) {
        ShowStandardError(e.message());
    } catch (const std::exception &e) {
        // what() gives plain bytes, read here in the system's local encoding.
        ShowStandardError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStandardError(QStringLiteral("Unknown error"));
    }
}
