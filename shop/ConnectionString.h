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
