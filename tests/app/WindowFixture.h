#pragma once

// Shared by the window tests: a scripted desktop in place of the real dialogs, and a main window
// on a settings file in a temporary folder, its controls reached by their code names.

#include "app/Application.h"
#include "platform/Desktop.h"
#include "app/MainWindow.h"
#include "platform/PrintFontDialog.h"

#include "WindowControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>
#include <optional>

class ScriptedDesktop : public Desktop
{
public:
    ScriptedDesktop() { SetDesktop(this); }
    ~ScriptedDesktop() override { SetDesktop(nullptr); }

    bool askYesNo(const QString &text, bool topmost) override
    {
        asked.append(text);
        askedTopmost.append(topmost);
        if (realQuestions) {
            auto box = MakeMessageBox(topmost ? BoxKind::YesNoTopmost : BoxKind::YesNo, text);
            return box->exec() == QMessageBox::Yes;
        }
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showInfo(const QString &text) override { infos.append(text); }
    void showError(const QString &text) override { errors.append(text); }
    void showWarning(const QString &text) override { warnings.append(text); }
    bool openUrl(const QString &target) override
    {
        opened.append(target);
        return openResult;
    }
    int drawZeroToNine() override { return draw; }
    std::optional<PickedFont> chooseFont(const QFont &font, const QColor &colour) override
    {
        fontDialogOpenedWith = font;
        fontDialogColour = colour;
        if (realFontChooser) {
            PrintFontDialog dialog(font, colour, QApplication::activeWindow());
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return PickedFont{dialog.selectedFont(), dialog.pickedColour()};
        }
        return fontChoice;
    }
    std::optional<QString> chooseSaveFile(const QString &suggestedName) override
    {
        suggestedSaveNames.append(suggestedName);
        return saveFile;
    }
    QDate today() override { return todayIs.value_or(QDate::currentDate()); }

    int draw = 0;
    std::deque<bool> answers;
    bool openResult = true;
    std::optional<PickedFont> fontChoice;
    bool realFontChooser = false;    // the real chooser instead of fontChoice
    bool realQuestions = false;      // the real Yes/No boxes instead of answers
    std::optional<QDate> todayIs;    // the till's clock; nullopt: the real date
    std::optional<QString> saveFile; // the path the save-file chooser returns; nullopt: cancel

    QStringList asked;
    QList<bool> askedTopmost;
    QStringList infos;
    QStringList errors;
    QStringList warnings;
    QStringList opened;
    std::optional<QFont> fontDialogOpenedWith;
    QColor fontDialogColour;
    QStringList suggestedSaveNames;
};

class WindowFixture : public WindowControls
{
public:
    // iniText: contents of printerset.ini (UTF-8), or nullopt for no file.
    explicit WindowFixture(std::optional<QByteArray> iniText = std::nullopt)
    {
        if (iniText) {
            QFile file(iniPath());
            file.open(QIODevice::WriteOnly);
            file.write(*iniText);
        }
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("printerset.ini")); }

    MainWindow &open()
    {
        window = std::make_unique<MainWindow>(iniPath());
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        return *window;
    }

    // By object name, for what has no code name: the layout's own checks, the menu's actions.
    template<typename T>
    T *child(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    ScriptedDesktop desktop;
    std::unique_ptr<MainWindow> window;

protected:
    const QWidget *controlsWindow() const override { return window.get(); }
};

// Types into a box as a user does: focus first, then keys (Latin-1) or an input-method commit
// (any other text).
inline void typeInto(QWidget *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    QWidget *target = box;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        target = combo->lineEdit();
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x80;
    if (latin1) {
        QTest::keyClicks(target, text);
        return;
    }
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

// Adds a goods line as a cashier does: the product, its price, the quantity typed, 添加.
inline void addGoodsLine(WindowFixture &f, const QString &name, const QString &price,
                         const QString &quantity)
{
    f.productBox()->setEditText(name);
    f.unitPriceEdit()->setText(price);
    typeInto(f.quantityEdit(), quantity);
    QTest::mouseClick(f.addButton(), Qt::LeftButton);
}

inline void eraseAll(QWidget *box)
{
    box->setFocus(Qt::OtherFocusReason);
    QWidget *target = box;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        target = combo->lineEdit();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
}
