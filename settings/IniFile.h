#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// An INI file as the Windows profile functions see it: section and key names compare without
// regard to ASCII letter case, blanks around names and values do not count, and a value in
// double quotes stands for what is inside them. It is read into memory whole and written back
// whole, so every section, key and comment it does not touch survives as it was.
class IniFile
{
public:
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &path() const { return m_path; }

    // Reads the file. A missing or unreadable file leaves the object empty and returns false.
    bool load() { return loadFrom(m_path); }
    // Reads another file as the starting point of this one (saved to path()).
    bool loadFrom(const QString &file);

    // The stored value, also when it is empty; nothing when the section or key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // A value holding CR or LF would split its line and could add or move keys, so it is
    // refused: XpError naming the key, nothing changed.
    void writeString(const QString &section, const QString &key, const QString &value);

    // Sections that hold a list under numbered keys: "0", "1", ... the decimal text of each
    // position, without leading zeros. Other keys of the section are not part of the list.
    QStringList numberedKeys(const QString &section) const;   // in numeric order
    QStringList numberedValues(const QString &section) const; // in key order, empty ones too
    // Writes the list under keys "0" to size - 1 and removes the numbered keys above, so that
    // a shorter list leaves nothing of a longer one behind.
    void writeNumbered(const QString &section, const QStringList &values);

    // Writes the whole file as UTF-8 through a temporary file that replaces the old one, so
    // the old file stays as it was when anything fails. Where the folder allows no temporary
    // file (a writable file in a folder the user cannot write), the file is written in place.
    // Throws XpError("Unable to write to <path>").
    void save() const;

private:
    struct Data;
    QString m_path;
    std::unique_ptr<Data> m_data;
};

// A settings file's bytes as text: UTF-8 with or without a byte order mark, UTF-16 with one,
// and anything that is not valid UTF-8 as GBK, the code page the Windows program wrote in.
QString DecodeIniText(const QByteArray &bytes);

// The error for a value that holds a line break.
QString LineBreakInValueText(const QString &section, const QString &key);
