#pragma once

#include <QMap>
#include <QString>

#include <optional>

struct WindowSettings;

// The shop's PostgreSQL server this till sends its journal to, as the settings file's [shop]
// keys describe it: `server`, a libpq connection string ("host=192.0.2.10 port=5432
// dbname=shop user=till"), and `till`, this till's number. Without a server, or without a till
// number, nothing is sent anywhere.
struct ShopServerSetup
{
    static constexpr int NoTill = 0;
    static constexpr int MaxTill = 999;

    QString server;
    int till = NoTill;

    bool enabled() const { return !server.isEmpty() && till != NoTill; }
    bool operator==(const ShopServerSetup &) const = default;
};

ShopServerSetup ShopServerOf(const WindowSettings &s);
void SetShopServer(WindowSettings &s, const ShopServerSetup &setup);

// A libpq connection string's keywords and values, as libpq reads one: keyword = value pairs
// apart by white space, a value in single quotes when it holds spaces, with \' and \\ inside.
// nullopt for a string libpq would refuse (a keyword without =, an unclosed quote). A URI
// ("postgresql://...") is not taken: the settings file holds the keyword form.
std::optional<QMap<QString, QString>> ParseConnectionString(const QString &text);

// The connection's keywords without a password: a secret has no place in the settings file,
// which anyone at the till can read; libpq takes it from ~/.pgpass. `droppedPassword` says
// whether one was there.
QMap<QString, QString> WithoutPassword(const QMap<QString, QString> &keywords,
                                       bool *droppedPassword = nullptr);
