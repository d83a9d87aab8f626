// xiaopiao-shop-setup: the shop's administrator sets up the shop server's tables, or brings them
// up to date, once, as the owner role (docs/shop-server.md); the tills only use them.
//
//     xiaopiao-shop-setup "host=192.0.2.10 dbname=shop user=shop_owner"
//
// The password comes from libpq's password file, or is asked for on the terminal: never on the
// command line.

#include "app/Application.h"
#include "settings/ConnectionString.h"
#include "shop/ShopDatabase.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Texts marked QT_TRANSLATE_NOOP("ShopSetup", ...), translated.
QString translated(const char *text)
{
    return QCoreApplication::translate("ShopSetup", text);
}

void say(FILE *to, const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), to);
}

// A password typed on the terminal without echo; nullopt when there is no terminal.
std::optional<QString> askPassword(const QString &user)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(qPrintable(translated(QT_TRANSLATE_NOOP("ShopSetup", "Password of %1: ")).arg(user)),
               stderr);
    termios kept{};
    tcgetattr(STDIN_FILENO, &kept);
    termios quiet = kept;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &kept);
    std::fputs("\n", stderr);
    return QString::fromStdString(line);
}

int setUp(QMap<QString, QString> keywords)
{
    for (bool asked = false;; asked = true) {
        try {
            ShopDatabase server(keywords, 0);
            const int before = server.prepareSchema();
            say(stdout,
                before == ShopDatabase::LatestVersion
                    ? translated(
                          QT_TRANSLATE_NOOP(
                              "ShopSetup", "The shop server's tables are up to date (version %1)."))
                          .arg(before)
                    : translated(
                          QT_TRANSLATE_NOOP(
                              "ShopSetup",
                              "The shop server's tables are set up at version %1 (were at %2)."))
                          .arg(ShopDatabase::LatestVersion)
                          .arg(before));
            return 0;
        } catch (const XpError &error) {
            // libpq's word for a login that needs a password it was not given.
            const bool noPassword = error.message().contains(u"no password supplied"_s);
            std::optional<QString> password;
            if (noPassword && !asked)
                password = askPassword(keywords.value(u"user"_s));
            if (!password) {
                say(stderr, error.message());
                return 1;
            }
            keywords.insert(u"password"_s, *password);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    LoadTranslations(QLocale());
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        say(stderr,
            translated(QT_TRANSLATE_NOOP(
                "ShopSetup", "Usage: xiaopiao-shop-setup \"host=... dbname=shop user=shop_owner\"\n"
                             "Creates the shop server's tables, or brings them up to date, as the "
                             "owner role the connection names; the tills' roles are members of "
                             "shop_tills.")));
        return 2;
    }
    const std::optional<QMap<QString, QString>> keywords = ParseConnectionString(arguments.at(1));
    if (!keywords) {
        say(stderr, translated(QT_TRANSLATE_NOOP("ShopSetup",
                                                 "%1 is no connection string PostgreSQL reads."))
                        .arg(arguments.at(1)));
        return 2;
    }
    return setUp(*keywords);
}
