#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error type of the program: it carries the exact text the user is shown.
class XpError : public std::exception
{
public:
    explicit XpError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// "Unable to write to <path>", the path in full: the one text for a file the program cannot
// write (the settings file, the journal, an export).
QString UnableToWriteText(const QString &path);
