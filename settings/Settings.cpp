#include "Settings.h"

#include "IniFile.h"

#include "platform/Conversions.h"
#include "platform/Error.h"

#include <QFileInfo>

namespace {

const QString Products = QStringLiteral("sp");
const QString Operators = QStringLiteral("kp");
const QString Print = QStringLiteral("print");
const QString User = QStringLiteral("user");

// A product entry is "name|price". The price text never holds "|", so splitting at the last
// one keeps a name that does.
Fsp ReadProduct(const QString &value)
{
    const qsizetype bar = value.lastIndexOf(u'|');
    const QString name = bar < 0 ? QString() : value.left(bar);
    const QString price = bar < 0 ? value : value.mid(bar + 1);
    return Fsp{name, Conversions::StrToFloat(price)};
}

QString WriteProduct(const Fsp &product)
{
    return product.pm + u'|' + Conversions::FormatGeneral(product.dj);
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

    const QStringList productValues = ini.numberedValues(Products);
    s.products.reserve(productValues.size());
    for (const QString &value : productValues) {
        if (value.isEmpty())
            continue;
        try {
            s.products.append(ReadProduct(value));
        } catch (const XpError &e) {
            problems.append(e.message());
            s.unreadProducts.append(value);
        }
    }

    for (const QString &value : ini.numberedValues(Operators)) {
        if (!value.isEmpty())
            s.operators.append(value);
    }

    // Without a stored font the current one is passed through its own description, which
    // settles its height on the rounded size. A string that does not decode leaves the font
    // untouched: no half-applied fields.
    const std::optional<QString> storedFont = ini.value(Print, QStringLiteral("font"));
    FontRecord font = s.font;
    try {
        StringToFont(storedFont.value_or(FontToString(s.font)), font);
        s.font = font;
    } catch (const XpError &e) {
        problems.append(e.message());
        s.unreadFont = storedFont;
    }

    s.qkg = ini.readString(Print, QStringLiteral("qkg"), QStringLiteral("4"));
    s.qk = ini.readString(Print, QStringLiteral("qk"), QStringLiteral("3"));
    s.hk = ini.readString(Print, QStringLiteral("hk"), QStringLiteral("3"));

    s.phone = ini.readString(Print, QStringLiteral("dh"), s.phone);
    s.closing = ini.readString(Print, QStringLiteral("jsy"), s.closing);

    s.address = ini.readString(User, QStringLiteral("dd"), QString());
    s.merchant = ini.readString(User, QStringLiteral("dw"), QString());
    return problems;
}

void SaveSettingsFile(const QString &path, const WindowSettings &s, const QString &basePath)
{
    IniFile ini(path);
    const QString base = basePath.isEmpty() || QFileInfo::exists(path) ? path : basePath;
    // Writing over a file that exists but cannot be read would lose everything in it.
    if (!ini.loadFrom(base) && QFileInfo::exists(base))
        throw XpError(UnableToWriteText(path));

    QStringList entries;
    entries.reserve(s.products.size() + s.unreadProducts.size());
    for (const Fsp &product : s.products)
        entries.append(WriteProduct(product));
    entries += s.unreadProducts;
    ini.writeNumbered(Products, entries);
    ini.writeNumbered(Operators, s.operators);
    ini.writeString(Print, QStringLiteral("font"), s.unreadFont.value_or(FontToString(s.font)));
    ini.writeString(Print, QStringLiteral("qk"), s.qk);
    ini.writeString(Print, QStringLiteral("hk"), s.hk);
    ini.writeString(Print, QStringLiteral("qkg"), s.qkg);
    // The phone and closing words are read from "print" but copied to "user"; "print" dh and
    // jsy are the user's to edit and are never written.
    ini.writeString(User, QStringLiteral("dd"), s.address);
    ini.writeString(User, QStringLiteral("dw"), s.merchant);
    ini.writeString(User, QStringLiteral("dh"), s.phone);
    ini.writeString(User, QStringLiteral("jsy"), s.closing);
    ini.save();
}

bool AddOperatorIfNew(QStringList &operators, const QString &name)
{
    if (name.isEmpty() || operators.contains(name, Qt::CaseSensitive))
        return false;
    operators.append(name);
    return true;
}
