#include "IniFile.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QStringDecoder>

#define SI_NO_CONVERSION // the text is converted to UTF-8 before it reaches the parser
// The parser is compiled here, as SimpleIni's single header is meant to be used. Debian's header
// leaves its code to libsimpleini.so, whose loading (its pages and the C++ stream set-up it runs)
// costs every start half a MiB.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// CSimpleIniA compares section and key names without regard to ASCII letter case. Quotes are
// handled here rather than by the parser, so unknown values are written back exactly as read.
using Ini = CSimpleIniA;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

bool isIniBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The parser drops blanks at either end of a value, and the profile functions drop one pair
// of enclosing double quotes; quoting keeps both kinds of value whole.
QString quoted(const QString &value)
{
    if (value.isEmpty())
        return value;
    const bool blankAtEnd = isIniBlank(value.front()) || isIniBlank(value.back());
    const bool enclosedInQuotes
        = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    return blankAtEnd || enclosedInQuotes ? u'"' + value + u'"' : value;
}

QString unquoted(const char *raw)
{
    // QString::fromUtf8 would drop a U+FEFF that starts the value, as if it were a byte order
    // mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString value = decoder.decode(QByteArrayView(raw));
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.mid(1, value.size() - 2);
    return value;
}

// The parser lets a section name run on to the next "]", across line ends, so a section line
// left open would swallow the lines after it. Each such line is closed where it ends.
QString closeOpenSectionLines(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        result += line;
        qsizetype first = 0;
        while (first < line.size() && isIniBlank(line[first]))
            ++first;
        if (first < line.size() && line[first] == u'[' && !line.contains(u']'))
            result += u']';
        if (end < text.size())
            result += text[end++];
        start = end;
    }
    return result;
}

void refuseLineBreak(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw XpError(LineBreakInValueText(section, key));
}

// A numbered key is the decimal text of a position: digits only, no leading zero. Its length is
// returned, 0 for any other key.
std::size_t numberedKeyLength(const char *key)
{
    if (key[0] == '0')
        return key[1] == '\0' ? 1 : 0;
    std::size_t n = 0;
    for (; key[n]; ++n) {
        if (key[n] < '0' || key[n] > '9')
            return 0;
    }
    return n;
}

struct NumberedEntry
{
    std::size_t length;
    const char *key;
    const char *value;

    // Numeric order of such texts without converting them: the shorter is the smaller.
    bool operator<(const NumberedEntry &other) const
    {
        return length != other.length ? length < other.length : std::strcmp(key, other.key) < 0;
    }
};

// The numbered entries of a section in numeric order. The pointers live as long as the
// section is not changed.
std::vector<NumberedEntry> numberedEntries(const Ini &ini, const std::string &section)
{
    std::vector<NumberedEntry> result;
    if (const Ini::TKeyVal *entries = ini.GetSection(section.c_str())) {
        result.reserve(entries->size());
        for (const auto &[key, value] : *entries) {
            if (const std::size_t length = numberedKeyLength(key.pItem))
                result.push_back({length, key.pItem, value});
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

struct IniFile::Data
{
    Ini ini{/*utf8*/ true, /*multiKey*/ false, /*multiLine*/ false};
};

IniFile::IniFile(QString path)
    : m_path(std::move(path))
    , m_data(std::make_unique<Data>())
{
    m_data->ini.SetSpaces(false);
    m_data->ini.SetQuotes(false);
}

IniFile::~IniFile() = default;

bool IniFile::loadFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // The parser reads up to the first NUL: one inside the file would hide every entry after
    // it, and the next save would drop them. It reads as U+FFFD, like any other broken byte.
    const std::string text = utf8(closeOpenSectionLines(
        DecodeIniText(bytes).replace(QChar(u'\0'), QChar::ReplacementCharacter)));
    m_data->ini.Reset();
    return m_data->ini.LoadData(text.data(), text.size()) >= 0;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const char *raw = m_data->ini.GetValue(utf8(section).c_str(), utf8(key).c_str(), nullptr);
    if (!raw)
        return std::nullopt;
    return unquoted(raw);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return value(section, key).value_or(def);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    refuseLineBreak(section, key, value);
    const std::string k = utf8(key);
    if (m_data->ini.SetValue(utf8(section).c_str(), k.c_str(), utf8(quoted(value)).c_str()) < 0)
        throw XpError(UnableToWriteText(m_path));
}

QStringList IniFile::numberedKeys(const QString &section) const
{
    QStringList keys;
    for (const NumberedEntry &entry : numberedEntries(m_data->ini, utf8(section)))
        keys.append(QString::fromLatin1(entry.key, qsizetype(entry.length)));
    return keys;
}

QStringList IniFile::numberedValues(const QString &section) const
{
    QStringList values;
    for (const NumberedEntry &entry : numberedEntries(m_data->ini, utf8(section)))
        values.append(unquoted(entry.value));
    return values;
}

void IniFile::writeNumbered(const QString &section, const QStringList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        refuseLineBreak(section, QString::number(i), values[i]);
    const std::string s = utf8(section);
    // The keys from the count on go first; their names are copied, since deleting a key frees
    // its text.
    const std::string count = std::to_string(values.size());
    const NumberedEntry first{count.size(), count.c_str(), nullptr};
    std::vector<std::string> doomed;
    for (const NumberedEntry &entry : numberedEntries(m_data->ini, s)) {
        if (!(entry < first))
            doomed.emplace_back(entry.key);
    }
    for (const std::string &key : doomed)
        m_data->ini.Delete(s.c_str(), key.c_str(), /*removeEmptySection*/ false);

    for (qsizetype i = 0; i < values.size(); ++i) {
        const std::string key = std::to_string(i);
        if (m_data->ini.SetValue(s.c_str(), key.c_str(), utf8(quoted(values[i])).c_str()) < 0)
            throw XpError(UnableToWriteText(m_path));
    }
}

void IniFile::save() const
{
    std::string text;
    if (m_data->ini.Save(text, /*addSignature*/ false) < 0)
        throw XpError(UnableToWriteText(m_path));
    // The user's configuration folder may not exist before the first print.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throw XpError(UnableToWriteText(m_path));
}

QString DecodeIniText(const QByteArray &bytes)
{
    // Stateless: a sequence cut off at the end of the file is broken, not pending, so it is
    // neither dropped silently nor mistaken for valid UTF-8.
    constexpr auto Whole = QStringConverter::Flag::Stateless;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE, Whole);
        return utf16.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16BE, Whole);
        return utf16.decode(bytes.mid(2));
    }

    QStringDecoder utf8Decoder(QStringConverter::Utf8, Whole);
    QString text = utf8Decoder.decode(bytes);
    if (!utf8Decoder.hasError())
        return text;
    QStringDecoder gbk("GBK");
    if (!gbk.isValid())
        return text;
    return gbk.decode(bytes);
}

QString LineBreakInValueText(const QString &section, const QString &key)
{
    return QCoreApplication::translate("IniFile", "The value of the key \"%2\" in [%1] holds a "
                                                  "line break and cannot be written")
        .arg(section, key);
}
