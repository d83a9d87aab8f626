#include "Application.h"

#include "platform/ClassicGroupBoxStyle.h"
#include "platform/ReceiptView.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

namespace {

// The program's translations are built into it (translations/, see app/CMakeLists.txt); Qt's
// come with qt6-translations-l10n.
QTranslator &programTranslator()
{
    static QTranslator translator;
    return translator;
}

QTranslator &qtTranslator()
{
    static QTranslator translator;
    return translator;
}

// Texts of Qt's own dialogs that the Qt translations of Debian 12 leave in English: the file
// dialog's type column says "Folder". They are translated with the program's texts.
[[maybe_unused]] constexpr const char *QtFileTypeTexts[][2] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

} // namespace

void LoadTranslations(const QLocale &locale)
{
    for (QTranslator *translator : {&programTranslator(), &qtTranslator()})
        QCoreApplication::removeTranslator(translator);
    if (programTranslator().load(locale, QStringLiteral("xiaopiao"), QStringLiteral("_"),
                                 QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&programTranslator());
    if (qtTranslator().load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator());
}

void SetUpApplication()
{
    QApplication::setStyle(
        new ClassicGroupBoxStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QCoreApplication::setApplicationName(QStringLiteral("xiaopiao"));
    QCoreApplication::setApplicationVersion(QStringLiteral(XP_VERSION));
    // XP_APP_ID (packaging/CMakeLists.txt) names the installed desktop entry and icon, so the
    // desktop matches the window to its launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral(XP_APP_ID));
    QIcon icon;
    for (const int size : {48, 256})
        icon.addFile(QStringLiteral(":/icons/" XP_APP_ID "-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    LoadTranslations(QLocale());
    const QString monoCjk = ReceiptFace.toString();
    for (const QString &face : {QStringLiteral(u"宋体"), QStringLiteral("SimSun"),
                                QStringLiteral(u"新宋体"), QStringLiteral("NSimSun")}) {
        if (!QFont::substitutes(face).contains(monoCjk))
            QFont::insertSubstitution(face, monoCjk);
    }
    // The goods grid's Windows face: name the installed font that shows it, so the font system
    // does not search every font for Latin and Chinese fall-backs at start-up.
    const QString cjk = QStringLiteral("WenQuanYi Zen Hei");
    if (!QFont::substitutes(QStringLiteral("Tahoma")).contains(cjk))
        QFont::insertSubstitution(QStringLiteral("Tahoma"), cjk);
}
