#include "Settings.h"

#include "IniFile.h"
#include "ReceiptPrinterSetup.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <QFileInfo>

namespace {

// Every key of the file the program uses, read by the load and written by the save, in the
// order a save writes them. The section and key names are the file's own; the fields are the
// window's.
enum class Kind { Products, Operators, Font, Text, Number };
enum class Use { ReadAndWrite, ReadOnly, WriteOnly };

struct Key
{
    Kind kind;
    QStringView section;
    QStringView key; // empty for the numbered lists
    QString WindowSettings::*text = nullptr;
    Use use = Use::ReadAndWrite;
    // What a missing key gives; null: the field keeps what it holds (the window's text).
    const char16_t *fallback = nullptr;
    // A text of the margins, in place of `text` (see textField).
    QString Margins::*margin = nullptr;
    // A whole number from `low` to `high`; anything else reads as `standard`.
    int WindowSettings::*number = nullptr;
    int low = 0;
    int high = 0;
    int standard = 0;
};

constexpr Key NumberKey(QStringView section, QStringView key, int WindowSettings::*field, int low,
                        int high, int standard)
{
    Key k{Kind::Number, section, key};
    k.number = field;
    k.low = low;
    k.high = high;
    k.standard = standard;
    return k;
}

constexpr Key MarginKey(QStringView section, QStringView key, QString Margins::*field,
                        const char16_t *fallback)
{
    Key k{Kind::Text, section, key};
    k.margin = field;
    k.fallback = fallback;
    return k;
}

constexpr Key Keys[] = {
    {Kind::Products, u"sp", {}},
    {Kind::Operators, u"kp", {}},
    {Kind::Font, u"print", u"font"},
    MarginKey(u"print", u"qk", &Margins::blankBefore, u"3"),
    MarginKey(u"print", u"hk", &Margins::blankAfter, u"3"),
    MarginKey(u"print", u"qkg", &Margins::leadingSpaces, u"4"),
    // The phone and closing words are read from "print" and copied to "user" at every save;
    // "print" dh and jsy are the user's to edit and are never written.
    {Kind::Text, u"print", u"dh", &WindowSettings::phone, Use::ReadOnly},
    {Kind::Text, u"print", u"jsy", &WindowSettings::closing, Use::ReadOnly},
    {Kind::Text, u"user", u"dd", &WindowSettings::address, Use::ReadAndWrite, u""},
    {Kind::Text, u"user", u"dw", &WindowSettings::merchantName, Use::ReadAndWrite, u""},
    {Kind::Text, u"user", u"dh", &WindowSettings::phone, Use::WriteOnly},
    {Kind::Text, u"user", u"jsy", &WindowSettings::closing, Use::WriteOnly},
    // Keys of this program only, in a section of their own: files of the old program keep
    // reading as they did.
    NumberKey(u"escpos", u"cols", &WindowSettings::escposColumns, 16, 255, DefaultPaperColumns),
    NumberKey(u"escpos", u"cut", &WindowSettings::escposCut, 0, 1, 1),
    NumberKey(u"escpos", u"drawer", &WindowSettings::escposDrawer, 0, 1, 0),
    {Kind::Text, u"escpos", u"connection", &WindowSettings::escposConnection, Use::ReadAndWrite,
     u"cups"},
    {Kind::Text, u"escpos", u"host", &WindowSettings::escposHost, Use::ReadAndWrite, u""},
    NumberKey(u"escpos", u"port", &WindowSettings::escposPort, 1, 65535, 9100),
    {Kind::Text, u"escpos", u"device", &WindowSettings::escposDevice, Use::ReadAndWrite, u""},
    // Missing or unknown: settled by the connection once it is read (see settleReceiptPrinter).
    NumberKey(u"escpos", u"status", &WindowSettings::escposStatus, 0, 1, -1),
    NumberKey(u"escpos", u"dots", &WindowSettings::escposDots, 0, 4096, 0),
    NumberKey(u"cups", u"undelivered", &WindowSettings::cupsUndeliveredSeconds, 2, 600, 10),
    {Kind::Text, u"receipt", u"logo", &WindowSettings::receiptLogo, Use::ReadAndWrite, u""},
    {Kind::Text, u"receipt", u"qrtext", &WindowSettings::receiptQrText, Use::ReadAndWrite, u""},
    {Kind::Text, u"receipt", u"qrimage", &WindowSettings::receiptQrImage, Use::ReadAndWrite, u""},
    {Kind::Text, u"receipt", u"qrcaption", &WindowSettings::receiptQrCaption, Use::ReadAndWrite,
     u""},
    NumberKey(u"receipt", u"number", &WindowSettings::receiptNumber, 0, 1, 0),
    {Kind::Text, u"shop", u"server", &WindowSettings::shopServer, Use::ReadAndWrite, u""},
    NumberKey(u"shop", u"till", &WindowSettings::shopTill, 0, 999, 0),
};

// The connection is one of the known words (else the CUPS queue, as before these keys), and a
// printer reached over the network is asked for its state unless the file says otherwise.
void settleReceiptPrinter(WindowSettings &s)
{
    s.escposConnection = s.escposConnection.trimmed().toLower();
    ReceiptPrinterSetup setup = ReceiptPrinterOf(s);
    setup.host = setup.host.trimmed();
    setup.device = setup.device.trimmed();
    if (s.escposStatus < 0)
        setup.askStatus = setup.connection == ReceiptPrinterSetup::Connection::Network;
    SetReceiptPrinter(s, setup);
}

// The text field a Kind::Text key reads and writes.
QString &textField(WindowSettings &s, const Key &k)
{
    return k.margin ? s.margins.*k.margin : s.*k.text;
}

const QString &textField(const WindowSettings &s, const Key &k)
{
    return k.margin ? s.margins.*k.margin : s.*k.text;
}

int readNumber(const IniFile &ini, const Key &k)
{
    bool ok = false;
    const int value
        = ini.readString(k.section.toString(), k.key.toString(), QString()).trimmed().toInt(&ok);
    return ok && value >= k.low && value <= k.high ? value : k.standard;
}

// A product entry is "name|price". The price text never holds "|", so splitting at the last
// one keeps a name that does.
Product ReadProduct(const QString &value)
{
    const qsizetype bar = value.lastIndexOf(u'|');
    const QString name = bar < 0 ? QString() : value.left(bar);
    const QString price = bar < 0 ? value : value.mid(bar + 1);
    return Product{name, Conversions::StrToFloat(price)};
}

QString WriteProduct(const Product &product)
{
    return product.name + u'|' + Conversions::FormatGeneral(product.unitPrice);
}

void readProducts(const IniFile &ini, const Key &k, WindowSettings &s, QStringList &problems)
{
    const QStringList values = ini.numberedValues(k.section.toString());
    s.products.reserve(values.size());
    for (const QString &value : values) {
        if (value.isEmpty())
            continue;
        try {
            s.products.append(ReadProduct(value));
        } catch (const XpError &e) {
            problems.append(e.message());
            s.unreadProducts.append(value);
        }
    }
}

void readFont(const IniFile &ini, const Key &k, WindowSettings &s, QStringList &problems)
{
    // Without a stored font the current one is passed through its own description, which
    // settles its height on the rounded size. A string that does not decode leaves the font
    // untouched: no half-applied fields.
    const std::optional<QString> stored = ini.value(k.section.toString(), k.key.toString());
    FontRecord font = s.font;
    try {
        StringToFont(stored.value_or(FontToString(s.font)), font);
        s.font = font;
    } catch (const XpError &e) {
        problems.append(e.message());
        s.unreadFont = stored;
    }
}

} // namespace

QStringList LoadSettingsFile(const QString &path, WindowSettings &s)
{
    QStringList problems;
    s.products.clear();
    s.unreadProducts.clear();
    s.unreadFont.reset();
    IniFile ini(path);
    ini.load(); // a missing or unreadable file gives every default

    for (const Key &k : Keys) {
        if (k.use == Use::WriteOnly)
            continue;
        switch (k.kind) {
        case Kind::Products:
            readProducts(ini, k, s, problems);
            break;
        case Kind::Operators:
            for (const QString &value : ini.numberedValues(k.section.toString())) {
                if (!value.isEmpty())
                    s.operators.append(value);
            }
            break;
        case Kind::Font:
            readFont(ini, k, s, problems);
            break;
        case Kind::Text: {
            QString &field = textField(s, k);
            field = ini.readString(k.section.toString(), k.key.toString(),
                                   k.fallback ? QString::fromUtf16(k.fallback) : field);
            break;
        }
        case Kind::Number:
            s.*k.number = readNumber(ini, k);
            break;
        }
    }
    settleReceiptPrinter(s);
    return problems;
}

void SaveSettingsFile(const QString &path, const WindowSettings &s, const QString &basePath)
{
    IniFile ini(path);
    const QString base = basePath.isEmpty() || QFileInfo::exists(path) ? path : basePath;
    // Writing over a file that exists but cannot be read would lose everything in it.
    if (!ini.loadFrom(base) && QFileInfo::exists(base))
        throw XpError(UnableToWriteText(path));

    for (const Key &k : Keys) {
        if (k.use == Use::ReadOnly)
            continue;
        const QString section = k.section.toString();
        switch (k.kind) {
        case Kind::Products: {
            QStringList entries;
            entries.reserve(s.products.size() + s.unreadProducts.size());
            for (const Product &product : s.products)
                entries.append(WriteProduct(product));
            ini.writeNumbered(section, entries + s.unreadProducts);
            break;
        }
        case Kind::Operators:
            ini.writeNumbered(section, s.operators);
            break;
        case Kind::Font:
            ini.writeString(section, k.key.toString(), s.unreadFont.value_or(FontToString(s.font)));
            break;
        case Kind::Text:
            ini.writeString(section, k.key.toString(), textField(s, k));
            break;
        case Kind::Number:
            ini.writeString(section, k.key.toString(), QString::number(s.*k.number));
            break;
        }
    }
    ini.save();
}

bool AddOperatorIfNew(QStringList &operators, const QString &name)
{
    if (name.isEmpty() || operators.contains(name, Qt::CaseSensitive))
        return false;
    operators.append(name);
    return true;
}
