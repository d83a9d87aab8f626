#include "Desktop.h"

#include "platform/PrintFontDialog.h"
#include "platform/WorkWithProgress.h"
#include "base/Error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// The texts of the boxes, translated in the context "Desktop".
constexpr const char *NoticeTitle = QT_TRANSLATE_NOOP("Desktop", "提示");
constexpr const char *SaveFileFilter = QT_TRANSLATE_NOOP("Desktop", "CSV (*.csv)");
constexpr const char *Title = QT_TRANSLATE_NOOP("Desktop", "墨梭通用小票打印软件");
constexpr const char *UnknownError = QT_TRANSLATE_NOOP("Desktop", "Unknown error");
// The full stop the error box adds to a message; a Chinese message ends in its own.
constexpr const char *FullStop = QT_TRANSLATE_NOOP("Desktop", ".");
// A journal file the program cannot use would stop every print; the shop may set it aside,
// kept as it is, and go on with a new journal.
constexpr const char *SetAsideQuestion = QT_TRANSLATE_NOOP(
    "Desktop", "%1\n\nKeep this file unchanged as %2 beside it and start a new receipt journal?");
constexpr const char *NoBrowser = QT_TRANSLATE_NOOP(
    "Desktop", "The web address %1 cannot be opened: no web browser was found.");

QString translated(const char *source)
{
    return QCoreApplication::translate("Desktop", source);
}

// A Yes/No question answered only by its buttons: Escape and the title bar's close do nothing,
// as with a system Yes/No box.
class YesNoBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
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
        return box->exec() == QMessageBox::Yes;
    }
    void showInfo(const QString &text) override { MakeMessageBox(BoxKind::Info, text)->exec(); }
    void showError(const QString &text) override { MakeMessageBox(BoxKind::Error, text)->exec(); }
    void showWarning(const QString &text) override
    {
        MakeMessageBox(BoxKind::Warning, text)->exec();
    }
    bool openUrl(const QString &target) override
    {
        return QDesktopServices::openUrl(QUrl::fromUserInput(target));
    }
    int drawZeroToNine() override
    {
        // Seeded once per start from the clock.
        static std::mt19937 generator(static_cast<std::mt19937::result_type>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        return std::uniform_int_distribution<int>(0, 9)(generator);
    }
    std::optional<PickedFont> chooseFont(const QFont &font, const QColor &colour) override
    {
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
        QFileDialog dialog(QApplication::activeWindow(), QString(),
                           QDir(folder).filePath(suggestedName), translated(SaveFileFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(u"csv"_s);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }
};

// Room the window manager's title bar takes besides the title: the icon and three buttons.
constexpr int TitleBarExtras = 160;

// A box at least as wide as its title bar needs, so that the title is never cut short
// ("墨梭通…软件"): QMessageBox sizes itself by its text only.
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int needed
        = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarExtras;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QtDesktop &realDesktop()
{
    static QtDesktop desktop;
    return desktop;
}

Desktop *installed = nullptr;

} // namespace

Desktop &CurrentDesktop()
{
    return installed ? *installed : realDesktop();
}

void SetDesktop(Desktop *desktop)
{
    installed = desktop;
}

QString ApplicationTitle()
{
    return translated(Title);
}

std::unique_ptr<QMessageBox> MakeMessageBox(BoxKind kind, const QString &text)
{
    // Boxes belong to the application, not to a window: no parent.
    std::unique_ptr<QMessageBox> box;
    switch (kind) {
    case BoxKind::YesNoTopmost:
    case BoxKind::YesNo: {
        box = std::make_unique<YesNoBox>(QMessageBox::Question, translated(NoticeTitle), text,
                                         QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        // QMessageBox resets the window flags when its modality is set: modality first.
        box->setWindowModality(Qt::ApplicationModal);
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (kind == BoxKind::YesNoTopmost)
            flags |= Qt::WindowStaysOnTopHint;
        box->setWindowFlags(flags);
        break;
    }
    case BoxKind::Info:
        box = std::make_unique<QMessageBox>(QMessageBox::Information, translated(NoticeTitle), text,
                                            QMessageBox::Ok);
        box->setWindowModality(Qt::ApplicationModal);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    case BoxKind::Error:
    case BoxKind::Warning:
        box = std::make_unique<QMessageBox>(kind == BoxKind::Error ? QMessageBox::Critical
                                                                   : QMessageBox::Warning,
                                            ApplicationTitle(), text, QMessageBox::Ok);
        box->setWindowModality(Qt::ApplicationModal);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    }
    box->setTextFormat(Qt::PlainText);
    fitTitle(*box);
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

void ShowWarning(const QString &text)
{
    CurrentDesktop().showWarning(text);
}

QString StandardErrorText(const QString &message)
{
    const QString fullStop = translated(FullStop);
    if (!message.isEmpty() && message.back() > QChar(u'.') && !message.endsWith(fullStop))
        return message + fullStop;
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

void OpenWebAddress(const QString &address)
{
    if (!ShellOpen(address))
        ShowInfo(translated(NoBrowser).arg(address));
}

bool AskSetAsideJournal(const QString &problem, const QString &asideName)
{
    return AskYesNo(translated(SetAsideQuestion).arg(StandardErrorText(problem), asideName));
}

void ShowEscapedError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WorkCancelled &) {
        // The person stopped it: nothing to say.
    } catch (const XpError &e) {
        ShowStandardError(e.message());
    } catch (const std::exception &e) {
        ShowStandardError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStandardError(translated(UnknownError));
    }
}
