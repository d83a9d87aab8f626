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

void LoadSettingsFile(const QString &path, WindowSettings &s, SettingsPart *reached)
{
    // The part being read, so that a caller who catches an error knows what was applied.
    const auto enter = [reached](SettingsPart part) {
        if (reached)
            *reached = part;
    };
    enter(SettingsPart::Products);

    s.products.clear();
    IniFile ini(path);
    ini.load(); // a missing or unreadable file gives every default

    const QStringList productValues = ini.numberedValues(Products);
    s.products.reserve(productValues.size());
    for (const QString &value : productValues) {
        if (!value.isEmpty())
            s.products.append(ReadProduct(value));
    }

    enter(SettingsPart::Operators);
    for (const QString &value : ini.numberedValues(Operators)) {
        if (!value.isEmpty())
            s.operators.append(value);
    }

    enter(SettingsPart::Font);
    // Without a stored font the current one is passed through its own description, which
    // settles its height on the rounded size.
    StringToFont(ini.readString(Print, QStringLiteral("font"), FontToString(s.font)), s.font);

    enter(SettingsPart::PrintSettings);
    s.qkg = ini.readString(Print, QStringLiteral("qkg"), QStringLiteral("4"));
    s.qk = ini.readString(Print, QStringLiteral("qk"), QStringLiteral("3"));
    s.hk = ini.readString(Print, QStringLiteral("hk"), QStringLiteral("3"));

    enter(SettingsPart::PhoneAndClosing);
    s.phone = ini.readString(Print, QStringLiteral("dh"), s.phone);
    s.closing = ini.readString(Print, QStringLiteral("jsy"), s.closing);

    enter(SettingsPart::Merchant);
    s.address = ini.readString(User, QStringLiteral("dd"), QString());
    s.merchant = ini.readString(User, QStringLiteral("dw"), QString());

    enter(SettingsPart::Complete);
}

void SaveSettingsFile(const QString &path, const WindowSettings &s, SettingsPart loaded)
{
    const auto wasLoaded = [&](SettingsPart part) { return part < loaded; };
    // A load that stopped among the products left nothing this save may write.
    if (!wasLoaded(SettingsPart::Products))
        return;

    IniFile ini(path);
    // Writing over a file that exists but cannot be read would lose everything in it.
    if (!ini.load() && QFileInfo::exists(path))
        throw XpError(UnableToWriteText(path));

    QStringList entries;
    entries.reserve(s.products.size());
    for (const Fsp &product : s.products)
        entries.append(WriteProduct(product));
    ini.writeNumbered(Products, entries);

    if (wasLoaded(SettingsPart::Operators))
        ini.writeNumbered(Operators, s.operators);

    if (wasLoaded(SettingsPart::Font))
        ini.writeString(Print, QStringLiteral("font"), FontToString(s.font));

    if (wasLoaded(SettingsPart::PrintSettings)) {
        ini.writeString(Print, QStringLiteral("qk"), s.qk);
        ini.writeString(Print, QStringLiteral("hk"), s.hk);
        ini.writeString(Print, QStringLiteral("qkg"), s.qkg);
    }

    // The phone and closing words are read from "print" but copied to "user"; "print" dh and
    // jsy are the user's to edit and are never written.
    if (wasLoaded(SettingsPart::Merchant)) {
        ini.writeString(User, QStringLiteral("dd"), s.address);
        ini.writeString(User, QStringLiteral("dw"), s.merchant);
    }
    if (wasLoaded(SettingsPart::PhoneAndClosing)) {
        ini.writeString(User, QStringLiteral("dh"), s.phone);
        ini.writeString(User, QStringLiteral("jsy"), s.closing);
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
