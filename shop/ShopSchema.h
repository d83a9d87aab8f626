#pragma once

// The shop server's schema, version by version, as SQL files the program carries
// (shop/schema/version-N.sql, a Qt resource).

#include <QString>
#include <QStringList>

namespace ShopSchema {

// The statements that take a server from version `version` - 1 to `version`, in order. Throws
// std::logic_error for a version the program has no file of.
QStringList Statements(int version);

// The statements of an SQL text, in order, each without its ';': a statement ends with a ';'
// at the end of a line outside a $$ body. Blank lines and lines of a comment (--) between
// statements are left out. Throws std::logic_error for a text that ends inside a statement.
QStringList SplitStatements(const QString &sql);

} // namespace ShopSchema
