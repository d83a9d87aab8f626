#pragma once

#include <QString>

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
