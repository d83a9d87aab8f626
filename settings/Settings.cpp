#include "Settings.h"

#include "ConnectionString.h"
#include "IniFile.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <span>
#include <tuple>

namespace {

// ---- The kinds of key -----------------------------------------------------------------------
//
// Each kind reads its value from the file into its field of the settings (`problems` gets the
// message of an entry it cannot read) and writes the field back. A key that is only read or
// only written is skipped by the other.

enum class Use { ReadAndWrite, ReadOnly, WriteOnly };

// What blanks at either end of a text are.
enum class Blanks {
    Kept,         // part of the value
    Dropped,      // dropped as the file is read, so the next save writes the value without them
    DroppedInUse, // kept in the file as written, dropped where the program uses the value
};

// Where a key's value lives: a field of one section of the settings.
template<typename Section, typename T>
struct Field
{
    Section Settings::*section;
    T Section::*member;

    T &of(Settings &s) const { return s.*section.*member; }
    const T &of(const Settings &s) const { return s.*section.*member; }
};

// A key's place in the file. `key` is empty for the numbered lists.
struct KeyName
{
    QStringView section;
    QStringView key;
    Use use = Use::ReadAndWrite;

    QString sectionName() const { return section.toString(); }
    QString keyName() const { return key.toString(); }
};

template<typename Key>
constexpr Key ReadOnly(Key k)
{
    k.use = Use::ReadOnly;
    return k;
}

template<typename Key>
constexpr Key WriteOnly(Key k)
{
    k.use = Use::WriteOnly;
    return k;
}

// A whole number from `low` to `high`; nothing for a missing key or any other text.
std::optional<int> readNumber(const IniFile &ini, const KeyName &k, int low, int high)
{
    bool ok = false;
    const int value = ini.readString(k.sectionName(), k.keyName(), QString()).trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? std::optional<int>(value) : std::nullopt;
}

// A text, as it stands unless `blanks` says otherwise.
template<typename Section>
struct TextKey : KeyName
{
    Field<Section, QString> field;
    // What a missing key gives; none: the field keeps what it holds (the window's text).
    std::optional<QStringView> fallback;
    Blanks blanks = Blanks::Kept;

    void read(const IniFile &ini, Settings &s, QStringList &) const
    {
        QString &value = field.of(s);
        value = ini.readString(sectionName(), keyName(), fallback ? fallback->toString() : value);
        if (blanks == Blanks::Dropped)
            value = value.trimmed();
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeString(sectionName(), keyName(), field.of(s));
    }
    void putInUse(Settings &s) const
    {
        if (blanks == Blanks::DroppedInUse)
            field.of(s) = field.of(s).trimmed();
    }
};

template<typename Section>
constexpr TextKey<Section>
Text(QStringView section, QStringView key, Section Settings::*part, QString Section::*member,
     std::optional<QStringView> fallback = std::nullopt, Blanks blanks = Blanks::Kept)
{
    return {{section, key}, {part, member}, fallback, blanks};
}

// The number a field holds, as the file writes it.
int numberOf(int value)
{
    return value;
}
int numberOf(quint16 value)
{
    return value;
}
qint64 numberOf(std::chrono::seconds value)
{
    return value.count();
}

// A whole number from `low` to `high`; anything else reads as `standard`.
template<typename Section, typename T>
struct NumberKey : KeyName
{
    Field<Section, T> field;
    int low = 0;
    int high = 0;
    int standard = 0;

    void read(const IniFile &ini, Settings &s, QStringList &) const
    {
        field.of(s) = T(readNumber(ini, *this, low, high).value_or(standard));
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeString(sectionName(), keyName(), QString::number(numberOf(field.of(s))));
    }
};

template<typename Section, typename T>
constexpr NumberKey<Section, T> Number(QStringView section, QStringView key,
                                       Section Settings::*part, T Section::*member, int low,
                                       int high, int standard)
{
    return {{section, key}, {part, member}, low, high, standard};
}

// 1 or 0; anything else reads as `standard`, or as what `standardFor` makes of the keys read
// before this one.
template<typename Section>
struct FlagKey : KeyName
{
    Field<Section, bool> field;
    bool standard = false;
    bool (*standardFor)(const Settings &) = nullptr;

    void read(const IniFile &ini, Settings &s, QStringList &) const
    {
        const std::optional<int> value = readNumber(ini, *this, 0, 1);
        if (value)
            field.of(s) = *value == 1;
        else
            field.of(s) = standardFor ? standardFor(s) : standard;
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeString(sectionName(), keyName(), QString::number(field.of(s) ? 1 : 0));
    }
};

template<typename Section>
constexpr FlagKey<Section> Flag(QStringView section, QStringView key, Section Settings::*part,
                                bool Section::*member, bool standard)
{
    return {{section, key}, {part, member}, standard};
}

template<typename Section>
constexpr FlagKey<Section> Flag(QStringView section, QStringView key, Section Settings::*part,
                                bool Section::*member, bool (*standardFor)(const Settings &))
{
    return {{section, key}, {part, member}, false, standardFor};
}

// One of `words`, in the order of the enum, without regard to letter case or blanks around it;
// anything else reads as `standard`.
template<typename Section, typename Enum>
struct WordKey : KeyName
{
    Field<Section, Enum> field;
    std::span<const QStringView> words;
    Enum standard{};

    void read(const IniFile &ini, Settings &s, QStringList &) const
    {
        const QString word
            = ini.readString(sectionName(), keyName(), QString()).trimmed().toLower();
        field.of(s) = standard;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (word == words[i])
                field.of(s) = Enum(i);
        }
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeString(sectionName(), keyName(), words[std::size_t(field.of(s))].toString());
    }
};

template<typename Section, typename Enum, std::size_t Count>
constexpr WordKey<Section, Enum> Word(QStringView section, QStringView key, Section Settings::*part,
                                      Enum Section::*member, const QStringView (&words)[Count],
                                      Enum standard)
{
    return {{section, key}, {part, member}, words, standard};
}

// A text the owner may set in the program for a key the program otherwise only reads: written
// when set, and never read into the field (another row of the table reads the key).
template<typename Section>
struct SetTextKey : KeyName
{
    Field<Section, std::optional<QString>> field;

    void read(const IniFile &, Settings &, QStringList &) const {}
    void write(IniFile &ini, const Settings &s) const
    {
        if (const std::optional<QString> &value = field.of(s))
            ini.writeString(sectionName(), keyName(), *value);
    }
};

template<typename Section>
constexpr SetTextKey<Section> SetText(QStringView section, QStringView key, Section Settings::*part,
                                      std::optional<QString> Section::*member)
{
    return {{section, key}, {part, member}};
}

// A flag that is off unless the file says 1; written only once it is on or the file has it, so
// that a file that never used it stays as it was.
template<typename Section>
struct NewFlagKey : FlagKey<Section>
{
    void write(IniFile &ini, const Settings &s) const
    {
        if (this->field.of(s) || ini.value(this->sectionName(), this->keyName()))
            FlagKey<Section>::write(ini, s);
    }
};

template<typename Section>
constexpr NewFlagKey<Section> NewFlag(QStringView section, QStringView key, Section Settings::*part,
                                      bool Section::*member)
{
    return {{{section, key}, {part, member}, false}};
}

// A product entry is "name|price". The price text never holds "|", so splitting at the last
// one keeps a name that does.
Product readProduct(const QString &value)
{
    const qsizetype bar = value.lastIndexOf(u'|');
    const QString name = bar < 0 ? QString() : value.left(bar);
    const QString price = bar < 0 ? value : value.mid(bar + 1);
    return Product{name, Conversions::StrToFloat(price)};
}

QString writeProduct(const Product &product)
{
    return product.name + u'|' + Conversions::FormatGeneral(product.unitPrice);
}

// The products, a numbered list. An entry whose price does not convert is kept unread and
// written back after the others.
struct ProductsKey : KeyName
{
    void read(const IniFile &ini, Settings &s, QStringList &problems) const
    {
        const QStringList values = ini.numberedValues(sectionName());
        s.products.reserve(values.size());
        for (const QString &value : values) {
            if (value.isEmpty())
                continue;
            try {
                s.products.append(readProduct(value));
            } catch (const XpError &e) {
                problems.append(e.message());
                s.unread.products.append(value);
            }
        }
    }
    void write(IniFile &ini, const Settings &s) const
    {
        QStringList entries;
        entries.reserve(s.products.size() + s.unread.products.size());
        for (const Product &product : s.products)
            entries.append(writeProduct(product));
        ini.writeNumbered(sectionName(), entries + s.unread.products);
    }
};

// The operators, a numbered list; empty entries are skipped.
struct OperatorsKey : KeyName
{
    void read(const IniFile &ini, Settings &s, QStringList &) const
    {
        for (const QString &value : ini.numberedValues(sectionName())) {
            if (!value.isEmpty())
                s.operators.append(value);
        }
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeNumbered(sectionName(), s.operators);
    }
};

// The products' barcodes, a numbered list of "code|name" in a section of this program's own.
// Nothing is written while there are none and the file has none.
struct BarcodesKey : KeyName
{
    void read(const IniFile &ini, Settings &s, QStringList &) const
    {
        s.barcodes.clear();
        for (const QString &value : ini.numberedValues(sectionName())) {
            const qsizetype bar = value.indexOf(u'|');
            if (bar > 0 && bar + 1 < value.size())
                s.barcodes.append(Barcode{value.left(bar), value.mid(bar + 1)});
        }
    }
    void write(IniFile &ini, const Settings &s) const
    {
        if (s.barcodes.isEmpty() && ini.numberedKeys(sectionName()).isEmpty())
            return;
        QStringList entries;
        for (const Barcode &barcode : s.barcodes)
            entries.append(barcode.code + u'|' + barcode.product);
        ini.writeNumbered(sectionName(), entries);
    }
};

// The print font's description string. One that does not decode is kept unread until the user
// picks a font.
struct FontKey : KeyName
{
    void read(const IniFile &ini, Settings &s, QStringList &problems) const
    {
        // Without a stored font the current one is passed through its own description, which
        // settles its height on the rounded size. A string that does not decode leaves the font
        // untouched: no half-applied fields.
        const std::optional<QString> stored = ini.value(sectionName(), keyName());
        FontRecord font = s.font;
        try {
            StringToFont(stored.value_or(FontToString(s.font)), font);
            s.font = font;
        } catch (const XpError &e) {
            problems.append(e.message());
            s.unread.font = stored;
        }
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeString(sectionName(), keyName(), s.unread.font.value_or(FontToString(s.font)));
    }
};

// [shop] server, without a password: anyone at the till can read the file, so one found there
// is said once and left out of the next save (libpq takes it from ~/.pgpass).
struct ShopServerKey : TextKey<ShopServerSetup>
{
    void read(const IniFile &ini, Settings &s, QStringList &problems) const
    {
        TextKey::read(ini, s, problems);
        bool dropped = false;
        s.shopServer.server = WithoutPasswordText(s.shopServer.server, &dropped);
        if (dropped)
            problems.append(QCoreApplication::translate(
                "ShopServer",
                "The shop server's password is taken out of printerset.ini, where anyone at the "
                "till can read it, at the next save. Put it in ~/.pgpass, the password file "
                "PostgreSQL reads."));
    }
};

// [shop] till. A number the program cannot use is said once and kept as written, so that the
// file keeps what someone meant until it is mended; nothing is sent meanwhile.
struct ShopTillKey : KeyName
{
    void read(const IniFile &ini, Settings &s, QStringList &problems) const
    {
        s.shopServer.till = ShopServerSetup::NoTill;
        const std::optional<QString> stored = ini.value(sectionName(), keyName());
        if (!stored || stored->trimmed().isEmpty())
            return;
        if (const std::optional<int> till
            = readNumber(ini, *this, ShopServerSetup::NoTill, ShopServerSetup::MaxTill)) {
            s.shopServer.till = *till;
            return;
        }
        s.unread.shopTill = stored;
        problems.append(QCoreApplication::translate("ShopServer",
                                                    "The till number in the settings, %1, is no "
                                                    "till number (1 to %2): nothing is sent to the "
                                                    "shop server until it is mended.")
                            .arg(stored->left(20))
                            .arg(ShopServerSetup::MaxTill));
    }
    void write(IniFile &ini, const Settings &s) const
    {
        ini.writeString(sectionName(), keyName(),
                        s.unread.shopTill.value_or(QString::number(s.shopServer.till)));
    }
};

// ---- The key table --------------------------------------------------------------------------

// The words of [escpos] connection, in the order of ReceiptPrinterSetup::Connection.
constexpr QStringView ConnectionWords[] = {u"cups", u"network", u"usb"};

// The words of [escpos] encoding, in the order of CodePage::Encoding.
constexpr QStringView EncodingWords[] = {u"gbk", u"gb18030", u"big5"};

// A printer reached over the network is asked for its state unless the file says otherwise.
bool AskNetworkPrinter(const Settings &s)
{
    return s.receiptPrinter.connection == ReceiptPrinterSetup::Connection::Network;
}

// Every key of the file the program uses, read by the load and written by the save, in the
// order a save writes them. The section and key names are the file's own.
constexpr std::tuple Keys{
    ProductsKey{{u"sp", {}}},
    OperatorsKey{{u"kp", {}}},
    FontKey{{u"print", u"font"}},
    Text(u"print", u"qk", &Settings::margins, &Margins::blankBefore, u"3"),
    Text(u"print", u"hk", &Settings::margins, &Margins::blankAfter, u"3"),
    Text(u"print", u"qkg", &Settings::margins, &Margins::leadingSpaces, u"4"),
    // The phone and closing words are read from "print" and copied to "user" at every save;
    // "print" dh and jsy are the user's to edit and are never written.
    ReadOnly(Text(u"print", u"dh", &Settings::merchant, &MerchantTexts::phone)),
    ReadOnly(Text(u"print", u"jsy", &Settings::merchant, &MerchantTexts::closing)),
    Text(u"user", u"dd", &Settings::merchant, &MerchantTexts::address, u""),
    Text(u"user", u"dw", &Settings::merchant, &MerchantTexts::name, u""),
    WriteOnly(Text(u"user", u"dh", &Settings::merchant, &MerchantTexts::phone)),
    WriteOnly(Text(u"user", u"jsy", &Settings::merchant, &MerchantTexts::closing)),
    // Keys of this program only, in sections of their own: files of the old program keep
    // reading as they did.
    Number(u"escpos", u"cols", &Settings::paper, &ReceiptPaper::columns, 16, 255,
           DefaultPaperColumns),
    Flag(u"escpos", u"cut", &Settings::paper, &ReceiptPaper::cut, true),
    Flag(u"escpos", u"drawer", &Settings::paper, &ReceiptPaper::drawer, false),
    Word(u"escpos", u"connection", &Settings::receiptPrinter, &ReceiptPrinterSetup::connection,
         ConnectionWords, ReceiptPrinterSetup::Connection::Cups),
    Text(u"escpos", u"host", &Settings::receiptPrinter, &ReceiptPrinterSetup::host, u"",
         Blanks::Dropped),
    Number(u"escpos", u"port", &Settings::receiptPrinter, &ReceiptPrinterSetup::port, 1, 65535,
           9100),
    Text(u"escpos", u"device", &Settings::receiptPrinter, &ReceiptPrinterSetup::device, u"",
         Blanks::Dropped),
    // After the connection, which settles what a missing or unknown value means.
    Flag(u"escpos", u"status", &Settings::receiptPrinter, &ReceiptPrinterSetup::askStatus,
         AskNetworkPrinter),
    Number(u"escpos", u"dots", &Settings::paper, &ReceiptPaper::dots, 0, 4096, 0),
    Word(u"escpos", u"encoding", &Settings::paper, &ReceiptPaper::encoding, EncodingWords,
         CodePage::Encoding::Gbk),
    Number(u"cups", u"undelivered", &Settings::receiptPrinter,
           &ReceiptPrinterSetup::cupsUndelivered, 2, 600, 10),
    Text(u"receipt", u"logo", &Settings::receiptContent, &ReceiptContent::logo, u"",
         Blanks::DroppedInUse),
    Text(u"receipt", u"qrtext", &Settings::receiptContent, &ReceiptContent::qrText, u"",
         Blanks::DroppedInUse),
    Text(u"receipt", u"qrimage", &Settings::receiptContent, &ReceiptContent::qrImage, u"",
         Blanks::DroppedInUse),
    Text(u"receipt", u"qrcaption", &Settings::receiptContent, &ReceiptContent::qrCaption, u"",
         Blanks::DroppedInUse),
    Flag(u"receipt", u"number", &Settings::receiptContent, &ReceiptContent::number, false),
    ShopServerKey{Text(u"shop", u"server", &Settings::shopServer, &ShopServerSetup::server, u"",
                       Blanks::DroppedInUse)},
    ShopTillKey{{u"shop", u"till"}},
    BarcodesKey{{u"barcode", {}}},
    NewFlag(u"receipt", u"bankcapitals", &Settings::receiptContent, &ReceiptContent::bankCapitals),
    // The owner's phone and closing words from 小票内容…, where start-up reads them.
    SetText(u"print", u"dh", &Settings::receiptContent, &ReceiptContent::phone),
    SetText(u"print", u"jsy", &Settings::receiptContent, &ReceiptContent::closing),
};

// Runs `visit` on every key of the table, in its order.
template<typename Visit>
void forEachKey(Visit &&visit)
{
    std::apply([&](const auto &...key) { (visit(key), ...); }, Keys);
}

} // namespace

QStringList LoadSettingsFile(const QString &path, Settings &s)
{
    QStringList problems;
    s.products.clear();
    s.unread = {};
    IniFile ini(path);
    ini.load(); // a missing or unreadable file gives every default

    forEachKey([&](const auto &key) {
        if (key.use != Use::WriteOnly)
            key.read(ini, s, problems);
    });
    return problems;
}

void SaveSettingsFile(const QString &path, const Settings &s, const QString &basePath)
{
    IniFile ini(path);
    const QString base = basePath.isEmpty() || QFileInfo::exists(path) ? path : basePath;
    // Writing over a file that exists but cannot be read would lose everything in it.
    if (!ini.loadFrom(base) && QFileInfo::exists(base))
        throw XpError(UnableToWriteText(path));

    forEachKey([&](const auto &key) {
        if (key.use != Use::ReadOnly)
            key.write(ini, s);
    });
    ini.save();
}

Settings SettingsInUse(Settings s)
{
    forEachKey([&](const auto &key) {
        if constexpr (requires { key.putInUse(s); })
            key.putInUse(s);
    });
    return s;
}

bool AddOperatorIfNew(QStringList &operators, const QString &name)
{
    if (name.isEmpty() || operators.contains(name, Qt::CaseSensitive))
        return false;
    operators.append(name);
    return true;
}
