#include "Application.h"

#include "platform/ClassicGroupBoxStyle.h"
#include "platform/ReceiptView.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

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
    // The interface is Chinese whatever the system language: Qt's own dialogs and buttons too.
    static QTranslator qtChinese;
    if (qtChinese.load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtChinese);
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
