#pragma once

#include <QMap>
#include <QString>

#include <optional>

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

// The connection string's text without its password= (the rest as written), so that the next
// save of the settings file leaves it out. `droppedPassword` says whether one was there.
QString WithoutPasswordText(const QString &text, bool *droppedPassword = nullptr);

// The longest value taken: PostgreSQL refuses a login whose start-up message passes 10,000
// bytes, for good.
constexpr qsizetype MaxValueLength = 1000;

// Why libpq would refuse the connection string for good, in the user's words with what to do:
// an address (postgresql://) in place of keywords, a keyword it does not know (HOST), a port
// that is no number, a value too long. Empty when it is taken.
QString ConnectionStringProblem(const QString &text);
