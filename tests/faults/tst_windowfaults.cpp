// The settings file under faults, through the main window: what the window loads it shows
// whole, and its print command saves it back whole or reports that it cannot.

#include "FaultSupport.h"

#include "app/WindowFixture.h"
#include "base/Error.h"
#include "settings/IniFile.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// A settings file as the program writes it, made without the program.
QByteArray catalogueFile(int products, const QString &merchant)
{
    QByteArray text = "[sp]\n";
    text.reserve(products * 24 + merchant.size() * 3 + 100);
    for (int i = 0; i < products; ++i)
        text += QByteArray::number(i) + "=" + u"商品%1|%2.5\n"_s.arg(i).arg(i % 100).toUtf8();
    text += "[kp]\n0=Zhang\n[user]\ndw=" + merchant.toUtf8() + "\n";
    return text;
}

Settings loadFile(const QString &path)
{
    Settings s;
    LoadSettingsFile(path, s);
    return s;
}

} // namespace

class TestWindowFaults : public QObject
{
    Q_OBJECT

private slots:
    // The print command saves first: a folder that cannot be written stops it with the path in
    // the error, before anything prints, and the file keeps what it held.
    void printIntoAFolderNotWritable()
    {
        WindowFixture f(catalogueFile(3, u"Old Shop"_s));
        MainWindow &w = f.open();
        QCOMPARE(w.catalogue().size(), 3);
        const QByteArray before = f.iniBytes();
        typeInto(f.merchantNameEdit(), u"New Shop"_s);

        ReadOnlyFolder readOnly(f.dir.path());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.why()));
        f.printButton()->click();

        QCOMPARE(f.desktop.errors, QStringList{u"Unable to write to "_s + f.iniPath() + u'.'});
        QCOMPARE(f.iniBytes(), before);
    }

    // A catalogue of 100,000 products fills the product list, and a print keeps all of it.
    void hundredThousandProducts()
    {
        const int count = 100000;
        WindowFixture f(catalogueFile(count, u"Shop"_s));
        MainWindow &w = f.open();
        QCOMPARE(f.desktop.errors, QStringList());
        QCOMPARE(w.catalogue().size(), count);
        QCOMPARE(f.productBox()->count(), count);
        QCOMPARE(f.productBox()->itemText(count - 1), u"商品99999"_s);
        QCOMPARE(w.catalogue().price(u"商品99999"_s), std::optional<double>(99.5));

        // No goods, so the print stops at the empty total, after the save.
        f.printButton()->click();
        QVERIFY(!f.desktop.errors.join(u'\n').contains(u"Unable to write"_s));
        const Settings saved = loadFile(f.iniPath());
        QCOMPARE(saved.products.size(), count);
        QCOMPARE(saved.products[count - 1].name, u"商品99999"_s);
        QCOMPARE(saved.products[count - 1].unitPrice, 99.5);
    }

    // A merchant name and address of a megabyte each are shown whole and saved whole.
    void megabyteTextsThroughTheWindow()
    {
        const QString value = MegabyteText().trimmed(); // written unquoted below
        QByteArray file = catalogueFile(2, value);
        file += "dd=" + value.toUtf8() + "\n";
        WindowFixture f(file);
        f.open();
        QCOMPARE(f.merchantNameEdit()->text().size(), value.size());
        QCOMPARE(f.addressEdit()->text().size(), value.size());

        f.printButton()->click();
        const Settings saved = loadFile(f.iniPath());
        QCOMPARE(saved.merchant.name.size(), value.size());
        QVERIFY(saved.merchant.name == value);
        QVERIFY(saved.merchant.address == value);
    }
};

QTEST_MAIN(TestWindowFaults)
#include "tst_windowfaults.moc"
