/*
 * Loads the SQL file of one schema version from the program's resources and cuts it, line by line,
 * into statements that can be run one at a time.
 */
#include "ShopSchema.h"

#include <QFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ShopSchema {

QStringList Statements(int version)
{
    QFile file(u":/shop/schema/version-%1.sql"_s.arg(version));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("no file of this shop server version");
    return SplitStatements(QString::fromUtf8(file.readAll()));
}

QStringList SplitStatements(const QString &sql)
{
    QStringList statements;
    QString statement;
    bool inBody = false;
    for (const QString &line : sql.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // Skipped only between statements; inside one, such lines are kept, so a function's body
        // stays as written.
        if (statement.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith(u"--")))
            continue;
        if (!statement.isEmpty())
            statement += u'\n';
        statement += line;
        // A body opens and closes on its $$; both may stand on one line.
        if (line.count(u"$$"_s) % 2 == 1)
            inBody = !inBody;
        if (!inBody && trimmed.endsWith(u';')) {
            // The line ends with ';' here, so the last one found is the terminator; blanks after
            // it go too.
            statement.truncate(statement.lastIndexOf(u';'));
            statements.append(statement);
            statement.clear();
        }
    }
    if (!statement.isEmpty())
        throw std::logic_error("the shop server's schema ends inside a statement");
    return statements;
}

} // namespace ShopSchema
