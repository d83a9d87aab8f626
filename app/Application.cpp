#include "Application.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

void SetUpApplication()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setApplicationName(QStringLiteral("xiaopiao"));
    const QString monoCjk = QStringLiteral("WenQuanYi Zen Hei Mono");
    for (const QString &face : {QStringLiteral(u"宋体"), QStringLiteral("SimSun"),
                                QStringLiteral(u"新宋体"), QStringLiteral("NSimSun")}) {
        if (!QFont::substitutes(face).contains(monoCjk))
            QFont::insertSubstitution(face, monoCjk);
    }
}
