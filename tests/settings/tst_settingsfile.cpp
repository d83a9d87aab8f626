/*
 * Writes settings files into a temporary folder, loads and saves them, and checks both the
 * settings in memory and what is left on disk. Most tests write ini text, load it over the state
 * the window starts with, compare the result, then save and look up single keys in the file. The
 * helpers load() and save() turn problems into text, so an empty string means that nothing went
 * wrong. Some tests go through SettingsStore instead, which hands out typed sections for printing.
 * The starting state matters, since some keys that a file lacks keep the value that was there
 * before.
 */
#include "common/DescribeSettings.h"
#include "base/Conversions.h"
#include "base/Error.h"
#include "settings/IniFile.h"
#include "settings/ReceiptContent.h"
#include "settings/ReceiptPrinterSetup.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

// Registered so that whole records can stand in test columns.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(ReceiptContent)

namespace {

// A file's typed sections as the program uses them.
struct Sections
{
    QString problems; // the messages of the entries the load could not read
    ReceiptPrinterSetup printer;
    ReceiptPaper paper;
    ReceiptContent content;
    ShopServerSetup shop;
    MerchantTexts merchant;
};

QByteArray fixtureBytes(const QString &name)
{
    // A fixture that cannot be opened gives empty bytes, so a wrong name shows up as a failed
    // comparison in the test and not here.
    QFile file(QStringLiteral(XP_FIXTURES "/settings/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The registration specialises a Qt template and has to stand at global scope, so the unnamed
// namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Sections)

namespace {

const QString LayoutPhone = QStringLiteral(u"（010）1234567");
const QString LayoutClosing = QStringLiteral(u"谢谢惠顾，欢迎下次光临！");
const QString LayoutMerchant = QStringLiteral(u"               XXX会所");

// What the window holds before the settings are read: the texts of its layout.
Settings layoutState()
{
    // The leading spaces and the blank lines before differ from the defaults of a load (4 and 3
    // against 2 and 2), so a test can tell whether the load replaced them.
    Settings s;
    s.margins.leadingSpaces = QStringLiteral("2");
    s.margins.blankBefore = QStringLiteral("2");
    s.margins.blankAfter = QStringLiteral("3");
    s.merchant.phone = LayoutPhone;
    s.merchant.closing = LayoutClosing;
    s.merchant.address = QStringLiteral(u"XX省XX市XX街道");
    s.merchant.name = LayoutMerchant;
    return s;
}

Settings filledState()
{
    // The phone and the closing words stay as the layout has them, while lists, font, margins,
    // address and name are changed.
    Settings s = layoutState();
    s.products = {{QStringLiteral(u"咖啡"), 12.5}, {QStringLiteral(u"奶茶"), 3}};
    s.operators = {QStringLiteral(u"张三"), QStringLiteral(u"李四")};
    s.font.bold = true;
    s.font.charset = 134;
    s.margins.blankBefore = QStringLiteral("1");
    s.margins.blankAfter = QStringLiteral("5");
    s.margins.leadingSpaces = QStringLiteral("0");
    s.merchant.address = QStringLiteral(u"杭州市西湖区");
    s.merchant.name = QStringLiteral(u"墨梭茶社");
    return s;
}

// Runs a load and returns the messages of the entries it could not read, empty when none.
QString load(const QString &path, Settings &s)
{
    // The messages keep the order in which the load reports them, and the tests compare the joined
    // text, so that order counts.
    return LoadSettingsFile(path, s).join(u"; "_s);
}

// What the print commands are given: the file at `path` loaded into a store over `start`.
std::unique_ptr<SettingsStore> storeOf(const QString &path, Settings start)
{
    // The store reads from the first path and writes to the second; here both are the same file.
    // `start` is a copy, so the caller sees the loaded values only through the store.
    auto store = std::make_unique<SettingsStore>(SettingsFiles{path, path});
    store->load(start);
    return store;
}

QString save(const QString &path, const Settings &s)
{
    try {
        // Only an XpError becomes text. Any other exception passes through and fails the test.
        SaveSettingsFile(path, s);
    } catch (const XpError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // A test may point this at another place; init() sets it again before the next row.
    QString m_path;

    void writeBytes(const QByteArray &bytes)
    {
        // A failed check in here leaves only this helper. The failure is recorded, but the calling
        // test goes on.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void writeText(const QString &text) { writeBytes(text.toUtf8()); }
    QByteArray readBytes() const
    {
        // A missing file and an empty one look the same to the caller.
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::optional<QString> stored(const QString &section, const QString &key) const
    {
        // Reads the file afresh and goes past Settings, so it shows what is really on disk. No
        // value means that the key is missing; an empty string means that it is there without a
        // value.
        IniFile ini(m_path);
        ini.load();
        return ini.value(section, key);
    }

private slots:
    void init()
    {
        // Prices are written and read with the default locale's decimal separator, so it is set
        // for each row; in this locale it is a point. QTest runs init() before every row and
        // cleanup() after it.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Only the name is made here. Each test starts without a file at this path.
        m_path = m_dir->filePath(QStringLiteral("printerset.ini"));
    }
    void cleanup()
    {
        // Destroying the folder object removes the folder and what the test left in it.
        m_dir.reset();
        QLocale::setDefault(QLocale::c());
    }

    void missingFileGivesDefaults()
    {
        Settings s = layoutState();
        // The file has no products, so this entry must be gone after the load: lists are replaced,
        // not added to.
        s.products = {{QStringLiteral("stale"), 1}};
        QCOMPARE(load(m_path, s), QString());

        Settings expected = layoutState();
        // Margins, address and merchant name fall back to fixed defaults. Phone and closing words
        // are not set here, because without a key they keep the text of the layout.
        expected.margins.leadingSpaces = QStringLiteral("4");
        expected.margins.blankBefore = QStringLiteral("3");
        expected.margins.blankAfter = QStringLiteral("3");
        expected.merchant.address.clear();
        expected.merchant.name.clear();
        QCOMPARE(describe(s), describe(expected));
        // The default font passes through its string unchanged, as 16 px at 96 per inch is exactly
        // 12 pt.
        QCOMPARE(s.font, FontRecord{});
        QVERIFY(!QFile::exists(m_path)); // loading never creates the file
    }

    // Without a stored font the current one goes through its own description string.
    void missingFontSettlesHeightOnRoundedSize()
    {
        Settings s = layoutState();
        s.font.pixelsPerInch = 120; // -16 px is 9.6 pt, stored as 10 pt
        QCOMPARE(load(m_path, s), QString());
        // 10 pt at 120 pixels per inch is 16.67 px, which rounds to 17; the resolution itself does
        // not change.
        QCOMPARE(s.font.height, -17);
        QCOMPARE(s.font.pixelsPerInch, 120);
    }

    void fileThatCannotBeReadCountsAsMissing()
    {
        QVERIFY(QDir().mkdir(m_path)); // a folder in the file's place
        Settings s = layoutState();
        // The folder cannot be opened as a file, which gives the defaults and no message. Only the
        // save below reports the path.
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE(s.margins.leadingSpaces, QStringLiteral("4"));
        QCOMPARE(save(m_path, filledState()), u"Unable to write to "_s + m_path);
    }

    void loadLists_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("products");
        QTest::addColumn<QStringList>("operators");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("unread"); // product entries kept as they were
        // An empty list stands for a file in which every product could be read.
        const QStringList complete;
        // A product is stored as name, bar and price. describe() turns it into "name = price" for
        // the comparison.
        QTest::addRow("products and operators")
            << QStringLiteral(u"[sp]\n0=咖啡|12\n1=奶茶|8.5\n[kp]\n0=张三\n")
            << QStringList{u"咖啡 = 12"_s, u"奶茶 = 8.5"_s} << QStringList{u"张三"_s} << ""
            << complete;

        QString thirteen = QStringLiteral("[sp]\n");
        QStringList thirteenProducts;
        for (int i = 0; i <= 12; ++i) {
            // One arg() call replaces every %1 in the text, so key, name and price all get the
            // same number: 12=p12|12.
            thirteen += QStringLiteral("%1=p%1|%1\n").arg(i);
            thirteenProducts.append(QStringLiteral("p%1 = %1").arg(i));
        }
        QTest::addRow("keys beyond 10 load too")
            << thirteen << thirteenProducts << QStringList() << "" << complete;
        // Sorted as text, 10 would come before 2. The operators 11 and 9 check the same for the
        // other list.
        QTest::addRow("numeric order, not file order")
            << QStringLiteral("[sp]\n10=c|3\n2=b|2\n0=a|1\n[kp]\n11=y\n9=x\n")
            << QStringList{"a = 1", "b = 2", "c = 3"} << QStringList{"x", "y"} << "" << complete;
        // A skipped key leaves no gap in the list: the entry with key 3 becomes the second
        // product.
        QTest::addRow("empty and missing keys are skipped")
            << QStringLiteral(u"[sp]\n0=a|1\n1=\n3=c|3\n[kp]\n0=\n1=李四\n")
            << QStringList{"a = 1", "c = 3"} << QStringList{u"李四"_s} << "" << complete;
        // Only plain numbers without a sign or a leading zero count as positions. The blanks
        // around 2 are trimmed before the key is looked at, so that one is read.
        QTest::addRow("keys that are not positions are not read")
            << QStringLiteral("[sp]\n01=x|1\n-1=y|1\nk=z|1\n+3=w|1\n  2 =b|2\n")
            << QStringList{"b = 2"} << QStringList() << "" << complete;
        // Without a bar the whole value is taken as the price.
        QTest::addRow("bare number: empty name")
            << QStringLiteral("[sp]\n0=5\n") << QStringList{" = 5"} << QStringList() << ""
            << complete;
        QTest::addRow("name holding a bar splits at the last one")
            << QStringLiteral("[sp]\n0=A|B|3\n1=|4\n") << QStringList{"A|B = 3", " = 4"}
            << QStringList() << "" << complete;
        QTest::addRow("duplicates stay")
            << QStringLiteral("[sp]\n0=a|1\n1=a|2\n") << QStringList{"a = 1", "a = 2"}
            << QStringList() << "" << complete;
        QTest::addRow("section and key names ignore case")
            << QStringLiteral("[SP]\n0=a|1\n[Kp]\n0=x\n") << QStringList{"a = 1"}
            << QStringList{"x"} << "" << complete;

        // The bad entry is kept as its raw text, b|x, so that a later save can put it back.
        QTest::addRow("bad price is skipped, kept, and the load goes on")
            << QStringLiteral(u"[sp]\n0=a|1\n1=b|x\n2=c|2\n[kp]\n0=张三\n")
            << QStringList{"a = 1", "c = 2"} << QStringList{u"张三"_s}
            << "'x' is not a valid floating point value" << QStringList{"b|x"};
        // An entry with a name but no price is an error, unlike an entry with no value at all,
        // which is skipped without a message.
        QTest::addRow("empty price text")
            << QStringLiteral("[sp]\n0=b|\n") << QStringList() << QStringList()
            << "'' is not a valid floating point value" << QStringList{"b|"};
        QTest::addRow("two bad prices, both reported and kept")
            << QStringLiteral("[sp]\n0=x|?\n1=a|1\n2=y|\n") << QStringList{"a = 1"} << QStringList()
            << "'?' is not a valid floating point value; "
               "'' is not a valid floating point value"
            << QStringList{"x|?", "y|"};
        // A font key that is there but empty is an error, while a missing one is not. The keys
        // after it are still read.
        QTest::addRow("empty font value")
            << QStringLiteral(u"[sp]\n0=a|1\n[kp]\n0=张三\n[print]\nfont=\nqk=9\n[user]\ndd=x\n")
            << QStringList{"a = 1"} << QStringList{u"张三"_s} << "Error Font Format String"
            << complete;
        QTest::addRow("bad font field")
            << QStringLiteral(u"[print]\nfont=FF00000GFFFFFFF0000C006000100002宋体\nqk=9\n")
            << QStringList() << QStringList() << "''$FF00000G'' is not a valid integer value"
            << complete;
    }
    void loadLists()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, products);
        QFETCH(QStringList, operators);
        QFETCH(QString, error);
        QFETCH(QStringList, unread);

        writeText(ini);
        // Loading starts from the layout state, whose leading spaces are 2, so the 4 checked below
        // can only come from the load.
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), error);
        QCOMPARE(describe(s.products), products);
        QCOMPARE(s.operators, operators);
        QCOMPARE(s.unread.products, unread);
        // A bad entry stops nothing: the rest of the file is read.
        QCOMPARE(s.margins.leadingSpaces, QStringLiteral("4"));
        // The rows with a bad font carry qk=9 after it, so finding 9 proves that reading went on
        // past the error. The other rows get the default 3.
        QCOMPARE(s.margins.blankBefore, ini.contains(u"qk=9") ? u"9"_s : u"3"_s);
        // A font string that does not decode leaves the font as it was, no field applied.
        if (error.contains(u"Font") || error.contains(u"integer")) {
            // The two words match the messages about the font. A message about a price speaks of a
            // floating point value and holds neither.
            QCOMPARE(s.font, layoutState().font);
            // The refused string is kept here so that a save can write it back.
            QVERIFY(s.unread.font.has_value());
        } else {
            QVERIFY(!s.unread.font.has_value());
        }
    }

    void loadTexts_data()
    {
        QTest::addColumn<QString>("ini");
        // qkg, qk, hk, phone, closing, address, merchant
        QTest::addColumn<QStringList>("texts");

        // Here phone and closing words come from the layout state and the other five from the
        // load's own defaults.
        QTest::addRow("empty file gives the defaults")
            << QString() << QStringList{"4", "3", "3", LayoutPhone, LayoutClosing, "", ""};
        // The phone (dh) and the closing words (jsy) are read from [print], the address (dd) and
        // the merchant name (dw) from [user].
        QTest::addRow("every key")
            << QStringLiteral(u"[print]\nqkg=6\nqk=1\nhk=0\ndh=5551234\njsy=再见\n"
                              u"[user]\ndd=地址\ndw=店名\n")
            << QStringList{"6", "1", "0", "5551234", u"再见"_s, u"地址"_s, u"店名"_s};
        // Margins are kept as text and not checked. An empty value stays empty and does not turn
        // into the default.
        QTest::addRow("print settings as letters stay text")
            << QStringLiteral("[print]\nqkg=abc\nqk=\nhk=1.5\n")
            << QStringList{"abc", "", "1.5", LayoutPhone, LayoutClosing, "", ""};
        // A save writes phone and closing words under [user], but a load reads them only from
        // [print].
        QTest::addRow("phone under user does not reach the window")
            << QStringLiteral("[user]\ndh=999\njsy=bye\n")
            << QStringList{"4", "3", "3", LayoutPhone, LayoutClosing, "", ""};
        // An empty phone that is present replaces the one of the layout; only a missing key leaves
        // it alone.
        QTest::addRow("present empty address is empty")
            << QStringLiteral("[user]\ndd=\ndw=\n[print]\ndh=\n")
            << QStringList{"4", "3", "3", "", LayoutClosing, "", ""};
        // The quotes are taken off and the blanks between them stay part of the value.
        QTest::addRow("quotes keep blanks at either end")
            << QStringLiteral(u"[user]\ndw=\"               XXX会所\"\ndd=\" a \"\n")
            << QStringList{"4", "3", "3", LayoutPhone, LayoutClosing, " a ", LayoutMerchant};
        QTest::addRow("unquoted blanks at either end do not count")
            << QStringLiteral("[user]\ndw=   abc  \t\n")
            << QStringList{"4", "3", "3", LayoutPhone, LayoutClosing, "", "abc"};
        QTest::addRow("CRLF lines")
            << QStringLiteral("[print]\r\nqk=7\r\nhk=8\r\n")
            << QStringList{"4", "7", "8", LayoutPhone, LayoutClosing, "", ""};
    }
    void loadTexts()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, texts);
        writeText(ini);
        // One fixed start for all rows: any text that differs from the layout has to come from the
        // file or from a default.
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE((QStringList{s.margins.leadingSpaces, s.margins.blankBefore, s.margins.blankAfter,
                              s.merchant.phone, s.merchant.closing, s.merchant.address,
                              s.merchant.name}),
                 texts);
    }

    void firstSaveWritesEveryKeyButPrintPhone()
    {
        Settings s = filledState();
        QCOMPARE(save(m_path, s), QString());
        // With no [print] phone to begin with, phone and closing words are written only under
        // [user]. In the font string charset 134 shows as 86 and bold as style 1. The printer,
        // receipt and shop sections appear with their defaults although nothing set them.
        const QString expected = QStringLiteral(
            u"[sp]\n0=咖啡|12.5\n1=奶茶|3\n\n\n"
            u"[kp]\n0=张三\n1=李四\n\n\n"
            u"[print]\nfont=FF000008FFFFFFF0000C006008610002宋体\nqk=1\nhk=5\nqkg=0\n\n\n"
            u"[user]\ndd=杭州市西湖区\ndw=墨梭茶社\ndh=（010）1234567\njsy="
            u"谢谢惠顾，欢迎下次光临！\n\n\n"
            u"[escpos]\ncols=48\ncut=1\ndrawer=0\nconnection=cups\nhost=\nport=9100\ndevice=\n"
            u"status=0\ndots=0\nencoding=gbk\n\n\n"
            u"[cups]\nundelivered=10\n\n\n"
            u"[receipt]\nlogo=\nqrtext=\nqrimage=\nqrcaption=\nnumber=0\n\n\n"
            u"[shop]\nserver=\ntill=0\n");
        QCOMPARE(QString::fromUtf8(readBytes()), expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<Settings>("saved");
        QTest::addColumn<Settings>("loaded");

        QTest::addRow("layout state") << layoutState() << layoutState();
        QTest::addRow("filled state") << filledState() << filledState();

        Settings awkward = layoutState();
        // These values would change on the way through the file if they were written bare: own
        // quotes would be taken off and blanks at the ends trimmed. The operators add a lone tab
        // and a lone quote.
        awkward.merchant.name = QStringLiteral("\"quoted\"");
        awkward.merchant.address = QStringLiteral(" both ends ");
        awkward.margins.blankBefore = QStringLiteral("abc");
        // An empty margin must come back empty, and not as the default that a missing key gives.
        awkward.margins.blankAfter = QString();
        awkward.operators = {QStringLiteral(" A "), QStringLiteral("\"B\""), QStringLiteral("\t"),
                             QStringLiteral("\"")};
        QTest::addRow("quotes, blanks and letters") << awkward << awkward;

        Settings prices = layoutState();
        // A bar in the name does no harm, since reading splits at the last one. The list also
        // covers an empty name, a very large price and a negative one.
        prices.products = {{QStringLiteral("A|B"), 3},
                           {QStringLiteral(" x "), 0.1 + 0.2},
                           {QString(), 1e20},
                           {QStringLiteral("neg"), -2.25}};
        Settings pricesBack = prices;
        // 0.1 + 0.2 is stored as 0.30000000000000004. At 15 digits it is written as 0.3, so the
        // number read back is not the one saved.
        pricesBack.products[1].unitPrice = 0.3;
        QTest::addRow("names with bars and prices at 15 digits") << prices << pricesBack;

        Settings twelve = layoutState();
        for (int i = 0; i < 12; ++i)
            twelve.products.append({QStringLiteral("p%1").arg(i), double(i)});
        // Twelve entries need keys with two digits, 10 and 11, which must come back after 9.
        QTest::addRow("twelve products") << twelve << twelve;

        // U+FEFF is a character like any other inside a file, not a byte order mark.
        Settings zeroWidth = layoutState();
        zeroWidth.products = {{QStringLiteral(u"\uFEFF咖啡"), 3}};
        zeroWidth.operators = {QStringLiteral(u"\uFEFF")};
        zeroWidth.merchant.name = QStringLiteral(u"\uFEFF墨梭");
        QTest::addRow("values that start with U+FEFF") << zeroWidth << zeroWidth;
    }
    void roundTrip()
    {
        QFETCH(Settings, saved);
        QFETCH(Settings, loaded);
        QCOMPARE(save(m_path, saved), QString());
        // Loaded over the layout state and not over the saved one, so a value that never reached
        // the file shows as a difference.
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE(describe(s), describe(loaded));
        QCOMPARE(s.font, loaded.font);
    }

    // Settings written in another locale's separator still read under it.
    void pricesUseTheLocaleSeparator()
    {
        // German writes the decimal separator as a comma. cleanup() resets the locale, so this
        // does not reach the next test.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Settings s = layoutState();
        s.products = {{QStringLiteral("a"), 12.5}};
        QCOMPARE(save(m_path, s), QString());
        // The text on disk is checked as well: a round trip alone would also pass if both
        // directions ignored the locale.
        QCOMPARE(stored(u"sp"_s, u"0"_s), std::optional<QString>(u"a|12,5"_s));
        Settings back = layoutState();
        QCOMPARE(load(m_path, back), QString());
        QCOMPARE(describe(back.products), QStringList{"a = 12.5"});
    }

    void shorterListRemovesHigherKeys()
    {
        // "note" and "01" are not positions, so the save must leave them alone while it removes
        // the numbered keys it no longer needs.
        QString ini = QStringLiteral("[sp]\nnote=keep\n01=keep\n");
        for (int i = 0; i <= 12; ++i)
            ini += QStringLiteral("%1=p%1|%1\n").arg(i);
        ini += QStringLiteral("[kp]\n0=a\n1=b\n2=c\n");
        writeText(ini);

        Settings s = layoutState();
        // Two products take the keys 0 and 1, so 2 to 12 have to go; one operator leaves only key
        // 0 in [kp].
        s.products = {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}};
        s.operators = {QStringLiteral("z")};
        QCOMPARE(save(m_path, s), QString());

        IniFile file(m_path);
        QVERIFY(file.load());
        // The keys are read from the file itself, because a load would not show whether a leftover
        // key is empty or gone.
        QCOMPARE(file.numberedKeys(u"sp"_s), (QStringList{"0", "1"}));
        QCOMPARE(file.numberedKeys(u"kp"_s), QStringList{"0"});
        QCOMPARE(file.value(u"sp"_s, u"note"_s), std::optional<QString>(u"keep"_s));
        QCOMPARE(file.value(u"sp"_s, u"01"_s), std::optional<QString>(u"keep"_s));
    }

    // A skipped empty key shifts the later entries down; the next start must not see the last
    // one twice.
    void skippedKeyDoesNotBringTheLastEntryBackTwice()
    {
        writeText(QStringLiteral("[sp]\n0=a|1\n1=\n2=c|3\n"));
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        // The two products now take the keys 0 and 1. The old key 2 has to be removed, or the next
        // load would read c once from 1 and again from 2.
        QCOMPARE(save(m_path, s), QString());
        Settings again = layoutState();
        QCOMPARE(load(m_path, again), QString());
        QCOMPARE(describe(again.products), (QStringList{"a = 1", "c = 3"}));
    }

    void phoneFromPrintIsCopiedToUser()
    {
        // The two phones differ, so the test shows which one is read: the one under [print] wins
        // and replaces the other on the save.
        writeText(QStringLiteral("[print]\ndh=5551234\n[user]\ndh=old\n"));
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE(s.merchant.phone, QStringLiteral("5551234"));
        QCOMPARE(save(m_path, s), QString());
        QCOMPARE(stored(u"user"_s, u"dh"_s), std::optional<QString>(u"5551234"_s));
        QCOMPARE(stored(u"user"_s, u"jsy"_s), std::optional<QString>(LayoutClosing));
        // The [print] phone stays as it was, and no closing words are added beside it because none
        // were set there.
        QCOMPARE(stored(u"print"_s, u"dh"_s), std::optional<QString>(u"5551234"_s));
        QCOMPARE(stored(u"print"_s, u"jsy"_s), std::nullopt);
    }

    // What this program adds to the file only once it is used: the products' barcodes in a
    // section of their own, the bank's form of the capitals, and the phone and closing words
    // set in 小票内容, written where start-up reads them. A file that never used them is
    // written without them.
    void newKeysOnlyOnceUsed()
    {
        writeText(u"[sp]\n0=咖啡|12\n[print]\ndh=111\n"_s);
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        QVERIFY(s.barcodes.isEmpty());
        QCOMPARE(save(m_path, s), QString());
        // The bytes are taken after a plain load and save, before any of the new features is used.
        const QByteArray untouched = readBytes();
        QVERIFY2(!untouched.contains("[barcode]") && !untouched.contains("bankcapitals"),
                 untouched.constData());
        QCOMPARE(stored(u"print"_s, u"dh"_s), std::optional<QString>(u"111"_s));
        QCOMPARE(stored(u"print"_s, u"jsy"_s), std::nullopt);

        // A barcode entry is stored as the code, a bar and the product name, under numbered keys
        // like the products.
        s.barcodes = {{u"6901234567892"_s, u"咖啡"_s}, {u"12345670"_s, u"Tea"_s}};
        s.receiptContent.bankCapitals = true;
        // Phone and closing words in receiptContent are optional. Setting one asks the next save
        // to write it under [print], where a load looks for it.
        s.receiptContent.phone = u"222"_s;
        s.receiptContent.closing = u"再见"_s;
        QCOMPARE(save(m_path, s), QString());
        QCOMPARE(stored(u"barcode"_s, u"0"_s), std::optional<QString>(u"6901234567892|咖啡"_s));
        QCOMPARE(stored(u"barcode"_s, u"1"_s), std::optional<QString>(u"12345670|Tea"_s));
        QCOMPARE(stored(u"receipt"_s, u"bankcapitals"_s), std::optional<QString>(u"1"_s));
        QCOMPARE(stored(u"print"_s, u"dh"_s), std::optional<QString>(u"222"_s));
        QCOMPARE(stored(u"print"_s, u"jsy"_s), std::optional<QString>(u"再见"_s));

        Settings back = layoutState();
        QCOMPARE(load(m_path, back), QString());
        QCOMPARE(back.barcodes, s.barcodes);
        QVERIFY(back.receiptContent.bankCapitals);
        QCOMPARE(back.merchant.phone, u"222"_s);
        QCOMPARE(back.merchant.closing, u"再见"_s);
        // The load puts the phone into the merchant texts and leaves this one unset, so a later
        // save does not take it for a new change.
        QCOMPARE(back.receiptContent.phone, std::nullopt);

        // Taken back: the keys say so.
        back.barcodes.clear();
        // Switching the option off writes 0 and does not remove the key. A file that never had the
        // option on has no such key at all.
        back.receiptContent.bankCapitals = false;
        QCOMPARE(save(m_path, back), QString());
        QCOMPARE(stored(u"barcode"_s, u"0"_s), std::nullopt);
        QCOMPARE(stored(u"receipt"_s, u"bankcapitals"_s), std::optional<QString>(u"0"_s));
        // Nothing was set for the phone this time, so the save leaves the stored one as it is.
        QCOMPARE(stored(u"print"_s, u"dh"_s), std::optional<QString>(u"222"_s));
    }

    // What a load could not read goes back into the file unchanged, after the good entries,
    // so nothing in the file is lost and the next start reports it again.
    void unreadEntriesAreWrittenBack()
    {
        // The file holds two bad entries: a price that is no number and a font whose colour has
        // the letter G.
        writeText(QStringLiteral(u"[sp]\n0=a|1\n1=b|x\n2=c|3\n[kp]\n0=张三\n"
                                 u"[print]\nfont=FF00000GFFFFFFF0000C006000100002宋体\nqk=9\n"
                                 u"hk=1\nqkg=0\ndh=555\n[user]\ndd=路\ndw=店名\n"));
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), u"'x' is not a valid floating point value; "
                                  u"''$FF00000G'' is not a valid integer value"_s);
        // The new product goes behind the two that could be read. On the save the good entries
        // take the keys 0 to 2 and the unread one moves from 1 to 3.
        s.products.append({QStringLiteral("new"), 2});
        QVERIFY(AddOperatorIfNew(s.operators, QStringLiteral(u"李四")));
        QCOMPARE(save(m_path, s), QString());

        // Each pair is section and key, joined by a slash, and the value expected on disk. The
        // last one is the phone, which the save copies from [print] to [user].
        const QList<std::pair<QString, QString>> expected
            = {{"sp/0", "a|1"},
               {"sp/1", "c|3"},
               {"sp/2", "new|2"},
               {"sp/3", "b|x"},
               {"kp/0", u"张三"_s},
               {"kp/1", u"李四"_s},
               {"print/font", u"FF00000GFFFFFFF0000C006000100002宋体"_s},
               {"print/qk", "9"},
               {"print/hk", "1"},
               {"print/qkg", "0"},
               {"print/dh", "555"},
               {"user/dd", u"路"_s},
               {"user/dw", u"店名"_s},
               {"user/dh", "555"}};
        for (const auto &[key, value] : expected) {
            const QStringList parts = key.split(u'/');
            QCOMPARE(stored(parts[0], parts[1]).value_or(u"(missing)"_s), value);
        }
        // A fifth entry would mean that the unread product had been written twice.
        QCOMPARE(stored(u"sp"_s, u"4"_s), std::nullopt);

        // The second load gives the same messages, and its product list leaves out the bad entry
        // again.
        Settings again = layoutState();
        QCOMPARE(load(m_path, again), u"'x' is not a valid floating point value; "
                                      u"''$FF00000G'' is not a valid integer value"_s);
        QCOMPARE(describe(again.products), (QStringList{"a = 1", "c = 3", "new = 2"}));
        QCOMPARE(again.unread.products, QStringList{u"b|x"_s});
    }

    // A font picked by the user replaces the stored string the load could not read.
    void pickedFontReplacesAnUnreadOne()
    {
        writeText(QStringLiteral("[print]\nfont=\n"));
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), u"Error Font Format String"_s);
        QCOMPARE(save(m_path, s), QString());
        // As long as the unread string is held, a save writes it back and not the font in use.
        QCOMPARE(stored(u"print"_s, u"font"_s), std::optional<QString>(QString()));
        // Whoever sets a new font has to clear this as well; otherwise the save above would keep
        // the old string.
        s.unread.font.reset();
        s.font.bold = true;
        QCOMPARE(save(m_path, s), QString());
        Settings again = layoutState();
        QCOMPARE(load(m_path, again), QString());
        QVERIFY(again.font.bold);
    }

    // A value that would split its line is refused whole: nothing is written.
    void lineBreakInAValueIsRefused_data()
    {
        // The first column names the value that is spoiled; the test picks the field by it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::addRow("merchant, LF")
            << "merchant"
            << "The value of the key \"dw\" in [user] holds a line break and cannot be written";
        QTest::addRow("product, CR")
            << "product"
            << "The value of the key \"0\" in [sp] holds a line break and cannot be written";
        // The filled state has two operators, so the one that is added gets key 2.
        QTest::addRow("operator, CRLF")
            << "operator"
            << "The value of the key \"2\" in [kp] holds a line break and cannot be written";
    }
    void lineBreakInAValueIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, error);
        const QByteArray old = QByteArrayLiteral("[user]\ndw=Shop\n");
        writeBytes(old);
        Settings s = filledState();
        // Written as it stands, the text after the first line break would be read back as a
        // section and a product of its own.
        const QString injection = u"line1\n[sp]\n0=evil|9"_s;
        if (field == u"merchant")
            s.merchant.name = injection;
        else if (field == u"product")
            s.products[0].name = u"tea\r"_s;
        else
            s.operators.append(u"x\r\ny"_s);
        QCOMPARE(save(m_path, s), error);
        // The old bytes are still there, so the refusal comes before the file is touched, and the
        // good values in the same save are not written either.
        QCOMPARE(readBytes(), old);
    }

    // A file that cannot be written in its folder starts the new one in another place, keeping
    // what the old one held.
    void saveElsewhereStartsFromTheOldFile()
    {
        writeText(QStringLiteral(u"[sp]\n0=a|1\n[other]\nkeep=1\n"));
        // The folder "config" does not exist yet, so the save has to create it.
        const QString elsewhere = m_dir->filePath(u"config/printerset.ini"_s);
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        s.merchant.name = u"店"_s;
        // The third path names the file to start from while the target does not exist. Its unknown
        // section is carried over and the new settings are laid on top.
        SaveSettingsFile(elsewhere, s, m_path);
        IniFile ini(elsewhere);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"other"_s, u"keep"_s), std::optional<QString>(u"1"_s));
        QCOMPARE(ini.value(u"user"_s, u"dw"_s), std::optional<QString>(u"店"_s));
        // Once it exists the new file is its own starting point.
        s.merchant.name = u"店2"_s;
        // The old file now says something else for the same key. Finding 1 and not "old" below
        // proves that the second save started from the new file.
        writeText(QStringLiteral("[other]\nkeep=old\n"));
        SaveSettingsFile(elsewhere, s, m_path);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"other"_s, u"keep"_s), std::optional<QString>(u"1"_s));
    }

    void addOperatorIfNew_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        // A name counts as listed only when it equals an entry exactly: letter case, blanks and
        // parts of a name all make a difference.
        const QStringList listed{QStringLiteral("ABC"), QStringLiteral(u"张三")};
        QTest::addRow("new name") << listed << u"李四"_s << true;
        QTest::addRow("listed name") << listed << u"ABC"_s << false;
        QTest::addRow("part of a listed name") << listed << u"AB"_s << true;
        // This name would be found by a search through the entries joined into one text, so it
        // checks that they are compared one by one.
        QTest::addRow("two listed names joined") << listed << u"ABC\n张三"_s << true;
        QTest::addRow("other letter case") << listed << u"abc"_s << true;
        QTest::addRow("with a blank") << listed << u"ABC "_s << true;
        // An empty name is never added, not even to an empty list.
        QTest::addRow("empty") << listed << QString() << false;
        QTest::addRow("empty into an empty list") << QStringList() << QString() << false;
    }
    void addOperatorIfNew()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, name);
        QFETCH(bool, added);
        // Copied before the call, which changes the list in place. A new name goes to the end.
        QStringList expected = list;
        if (added)
            expected.append(name);
        QCOMPARE(AddOperatorIfNew(list, name), added);
        QCOMPARE(list, expected);
    }

    // The receipt printer's keys live in a section of their own; a value the program does not
    // know reads as the default, with no message.
    void receiptPrinterKeys_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QList<int>>("values"); // columns, cut, drawer
        // The defaults are 48 columns, with cutting on and the drawer off.
        QTest::addRow("missing") << "" << QList<int>{48, 1, 0};
        QTest::addRow("58 mm paper, no cut, drawer") << "[escpos]\ncols=32\ncut=0\ndrawer=1\n"
                                                     << QList<int>{32, 0, 1};
        QTest::addRow("blanks around") << "[escpos]\ncols= 42 \n" << QList<int>{42, 1, 0};
        // Cut and drawer know only 0 and 1, so 2 and -1 fall back to their defaults, as does a
        // column count that is no number.
        QTest::addRow("unknown values") << "[escpos]\ncols=wide\ncut=2\ndrawer=-1\n"
                                        << QList<int>{48, 1, 0};
        // A count that is too small gives the default 48 and is not raised to some minimum.
        QTest::addRow("too few columns") << "[escpos]\ncols=8\n" << QList<int>{48, 1, 0};
        QTest::addRow("empty values") << "[escpos]\ncols=\ncut=\n" << QList<int>{48, 1, 0};
    }
    void receiptPrinterKeys()
    {
        QFETCH(QString, ini);
        QFETCH(QList<int>, values);
        writeText(ini);
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        // The two flags are turned into numbers so that one list holds all three values.
        QCOMPARE((QList<int>{s.paper.columns, int(s.paper.cut), int(s.paper.drawer)}), values);
        // Every save writes what is in use.
        QCOMPARE(save(m_path, s), QString());
        // An unreadable value does not survive: after a load and a save, cols=wide stands in the
        // file as 48.
        QCOMPARE(stored(u"escpos"_s, u"cols"_s),
                 std::optional<QString>(QString::number(values[0])));
        QCOMPARE(stored(u"escpos"_s, u"cut"_s), std::optional<QString>(QString::number(values[1])));
        QCOMPARE(stored(u"escpos"_s, u"drawer"_s),
                 std::optional<QString>(QString::number(values[2])));
    }

    // The printer's code page: GBK unless the file names another it knows; a save writes the
    // one in use.
    void receiptPrinterEncoding_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<CodePage::Encoding>("encoding");
        QTest::addColumn<QString>("written");
        QTest::addRow("missing") << "" << CodePage::Encoding::Gbk << "gbk";
        QTest::addRow("gb18030") << "[escpos]\nencoding=gb18030\n"
                                 << CodePage::Encoding::Gb18030 << "gb18030";
        // The name is matched without regard to letter case or blanks around it, and written back
        // in lower case.
        QTest::addRow("case and blanks") << "[escpos]\nencoding= BIG5 \n"
                                         << CodePage::Encoding::Big5 << "big5";
        // An unknown name is replaced in the file by the default, with no message from the load.
        QTest::addRow("unknown") << "[escpos]\nencoding=utf-8\n"
                                 << CodePage::Encoding::Gbk << "gbk";
    }
    void receiptPrinterEncoding()
    {
        QFETCH(QString, ini);
        QFETCH(CodePage::Encoding, encoding);
        QFETCH(QString, written);
        writeText(ini);
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE(s.paper.encoding, encoding);
        // The file is checked after the save as well, so reading a name and writing it have to
        // agree.
        QCOMPARE(save(m_path, s), QString());
        QCOMPARE(stored(u"escpos"_s, u"encoding"_s), std::optional<QString>(written));
    }

    // Where the receipt goes: the CUPS queue unless the file names a known connection; a
    // network printer is asked for its state unless the file says not to.
    void receiptPrinterConnection_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("written"); // connection, host, port, device, status
        // The default of "status" depends on the connection: 1 for a network printer and 0 for the
        // queue or a USB device.
        QTest::addRow("missing") << "" << QStringList{"cups", "", "9100", "", "0"};
        QTest::addRow("network") << "[escpos]\nconnection=network\nhost=192.0.2.7\nport=9101\n"
                                 << QStringList{"network", "192.0.2.7", "9101", "", "1"};
        QTest::addRow("network, status off") << "[escpos]\nconnection=network\nhost=p\nstatus=0\n"
                                             << QStringList{"network", "p", "9100", "", "0"};
        QTest::addRow("usb") << "[escpos]\nconnection=usb\ndevice= /dev/usb/lp0 \n"
                             << QStringList{"usb", "", "9100", "/dev/usb/lp0", "0"};
        // USB starts with status off, and the file can turn it on, just as it can turn it off for
        // a network printer.
        QTest::addRow("usb asked") << "[escpos]\nconnection=usb\ndevice=/dev/usb/lp1\nstatus=1\n"
                                   << QStringList{"usb", "", "9100", "/dev/usb/lp1", "1"};
        QTest::addRow("case and blanks") << "[escpos]\nconnection= Network \nhost=h\n"
                                         << QStringList{"network", "h", "9100", "", "1"};
        // An unknown connection becomes the queue, and status=2 is no known value, so the queue's
        // default 0 applies.
        QTest::addRow("unknown connection") << "[escpos]\nconnection=bluetooth\nstatus=2\n"
                                            << QStringList{"cups", "", "9100", "", "0"};
        // 70000 is above the largest port, 65535, so the default 9100 is used. The unknown status
        // falls back to the network default, which is 1.
        QTest::addRow("unknown port and status")
            << "[escpos]\nconnection=network\nport=70000\nstatus=yes\n"
            << QStringList{"network", "", "9100", "", "1"};
        // Port 0 is refused like one that is too large.
        QTest::addRow("port zero") << "[escpos]\nport=0\n"
                                   << QStringList{"cups", "", "9100", "", "0"};
    }
    void receiptPrinterConnection()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, written);
        writeText(ini);
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE(save(m_path, s), QString());
        // The order has to match the "written" column, because the loop pairs the two lists by
        // index.
        const QStringList keys{"connection", "host", "port", "device", "status"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(stored(u"escpos"_s, keys[i]), std::optional<QString>(written[i]));
        // What the print command is given, read back from the written file.
        const auto store = storeOf(m_path, layoutState());
        // This is loaded from the file that was just saved, so it also checks that the written
        // keys mean the same when they are read again.
        const ReceiptPrinterSetup setup = store->receiptPrinter();
        QCOMPARE(setup.host, written[1]);
        QCOMPARE(QString::number(setup.port), written[2]);
        QCOMPARE(setup.device, written[3]);
        QCOMPARE(setup.askStatus, written[4] == u"1");
        // The connections other than the queue count as direct.
        QCOMPARE(setup.direct(), written[0] != u"cups");
    }

    // What the receipt carries besides the boxes: nothing unless the file says so; the values
    // survive a save and load, blanks around them dropped.
    void receiptContent_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<ReceiptContent>("content");
        QTest::addRow("missing") << "" << ReceiptContent{};
        // The text of the code holds an = sign of its own, so only the first one on a line may end
        // the key.
        QTest::addRow("everything")
            << u"[receipt]\nlogo=/home/shop/logo.png\nqrtext=https://example.com/pay?a=1&b=2\n"
               u"qrimage=/home/shop/码.jpg\nqrcaption=扫码付款\nnumber=1\n"_s
            << ReceiptContent{u"/home/shop/logo.png"_s, u"https://example.com/pay?a=1&b=2"_s,
                              u"/home/shop/码.jpg"_s, u"扫码付款"_s, true};
        QTest::addRow("blanks around") << u"[receipt]\nlogo= a.png \nqrcaption= 扫码 \n"_s
                                       << ReceiptContent{u"a.png"_s, {}, {}, u"扫码"_s, false};
        // Only the value 1 turns numbering on; other words and numbers leave it off.
        QTest::addRow("unknown number") << "[receipt]\nnumber=yes\n" << ReceiptContent{};
        QTest::addRow("number 2") << "[receipt]\nnumber=2\n" << ReceiptContent{};
    }
    void receiptContent()
    {
        QFETCH(QString, ini);
        QFETCH(ReceiptContent, content);
        writeText(ini);
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        // Each call builds a new store from the file, so the second check sees the saved content
        // and nothing left in memory.
        QCOMPARE(storeOf(m_path, layoutState())->receiptContent(), content);
        QCOMPARE(save(m_path, s), QString());
        QCOMPARE(storeOf(m_path, layoutState())->receiptContent(), content);
        // The flag is written even when it is off, as an explicit 0.
        QCOMPARE(stored(u"receipt"_s, u"number"_s),
                 std::optional<QString>(content.number ? u"1"_s : u"0"_s));
    }

    // A file with every key, unknown sections and keys, a comment and entries the load cannot
    // read is read into its typed sections and written as the program always wrote it: the
    // program's own file byte for byte, one kept by hand with its keys as the program writes
    // them (numbers and words it does not know as their defaults, the printer's address without
    // blanks, the receipt's pictures and the shop's server as they were, a till number out of
    // range as written).
    void wholeFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("saved"); // the fixture a save writes
        QTest::addColumn<Sections>("sections");

        using Connection = ReceiptPrinterSetup::Connection;
        // Shared by both rows; the second changes a copy of it.
        const ReceiptContent content{u"/home/shop/logo.png"_s, u"https://example.com/pay?a=1&b=2"_s,
                                     u"/home/shop/码.png"_s, u"扫码付款"_s, true};
        // Here the fixture and the expected file are the same one, so the save must not alter a
        // byte, bad entries included.
        QTest::addRow("every key, as the program writes it")
            << "every-key.ini"
            << "every-key.ini"
            << Sections{"'x' is not a valid floating point value; "
                        "''$FF00000G'' is not a valid integer value",
                        {Connection::Network, u"192.0.2.7"_s, 9101, u"/dev/usb/lp0"_s, true,
                         std::chrono::seconds(30)},
                        {32, false, true, 384, CodePage::Encoding::Gb18030},
                        content,
                        {u"host=192.0.2.10 dbname=shop"_s, 2},
                        {u"墨梭茶社"_s, u"杭州市西湖区"_s, u"（0571）88886666"_s, u"谢谢惠顾"_s}};
        // The second fixture gives no picture for the code, and numbering reads as off.
        ReceiptContent untidyContent = content;
        untidyContent.qrImage.clear();
        untidyContent.number = false;
        // Here the save does change the file, so the expected bytes are in a fixture of their own.
        // The till number 1000 is loaded as 0 and reported; the address keeps the blanks at its
        // ends.
        QTest::addRow("kept by hand")
            << "untidy.ini"
            << "untidy-saved.ini"
            << Sections{"'x' is not a valid floating point value; The till number in the "
                        "settings, 1000, is no till number (1 to 999): nothing is sent to the "
                        "shop server until it is mended.",
                        {Connection::Network, u"192.0.2.7"_s, 9100, u"/dev/usb/lp0"_s, true,
                         std::chrono::seconds(10)},
                        {42, true, true, 0, CodePage::Encoding::Big5},
                        untidyContent,
                        {u"host=192.0.2.10 dbname=shop"_s, 0},
                        {u"墨梭茶社"_s, u" 杭州市西湖区 "_s, u"（0571）88886666"_s, u"谢谢惠顾"_s}};
    }
    void wholeFile()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, saved);
        QFETCH(Sections, sections);
        writeBytes(fixtureBytes(fixture));
        // The store reads and writes the same path, so the second round loads what the first one
        // saved.
        SettingsStore store({m_path, m_path});
        // Loaded twice: from the fixture, then from what the save wrote, which a second save
        // writes again unchanged.
        for (int round = 1; round <= 2; ++round) {
            // A new record for each round keeps values of the first round from hiding something
            // the file has lost.
            Settings s;
            // The messages are expected in both rounds, because the save puts the unreadable
            // entries back.
            QCOMPARE(store.load(s).join(u"; "_s), sections.problems);
            QCOMPARE(store.receiptPrinter(), sections.printer);
            QCOMPARE(store.paper(), sections.paper);
            QCOMPARE(store.receiptContent(), sections.content);
            QCOMPARE(store.shopServer(), sections.shop);
            QCOMPARE(s.merchant, sections.merchant);
            store.save(s);
            // Line by line first, so that a difference names its line.
            const QByteArray expected = fixtureBytes(saved);
            QCOMPARE(QString::fromUtf8(readBytes()).split(u'\n'),
                     QString::fromUtf8(expected).split(u'\n'));
            // Comparing the bytes also catches what decoding to text can hide, such as bytes that
            // are not valid UTF-8.
            QCOMPARE(readBytes(), expected);
        }
    }

    // A save that fails keeps nothing of what it was to save; one that works holds it and says
    // so, without the window's lists.
    void storeHoldsOnlyWhatWasSaved()
    {
        writeText(u"[sp]\n0=咖啡|12\n[escpos]\nconnection=network\nhost=192.0.2.7\n"_s);
        // A plain file stands where the second path needs a folder, so writing there fails
        // whatever the user's rights are.
        QFile blocker(m_dir->filePath(u"file.txt"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = m_dir->filePath(u"file.txt/printerset.ini"_s);
        // This store loads from a good file and saves to the path that cannot be written.
        SettingsStore store({m_path, unwritable});
        Settings s;
        QCOMPARE(store.load(s), QStringList());
        QCOMPARE(s.products.size(), 1);
        // Created after the load, so it counts only signals sent by the save.
        QSignalSpy changed(&store, &SettingsStore::changed);
        s.receiptPrinter.host = u"192.0.2.8"_s;
        try {
            store.save(s);
            // Reached only if the save did not throw; it ends the test as failed.
            QFAIL("saved into a folder that is a file");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"Unable to write to "_s + unwritable);
        }
        // The store still gives the host that was loaded, not the one that was set before the
        // failed save, and it has sent no signal.
        QCOMPARE(store.receiptPrinter().host, u"192.0.2.7"_s);
        QCOMPARE(changed.size(), 0);

        SettingsStore writable({m_path, m_path});
        QSignalSpy saved(&writable, &SettingsStore::changed);
        // This store has loaded nothing; it takes what it holds from the record it is given.
        writable.save(s);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(writable.receiptPrinter().host, u"192.0.2.8"_s);
        // The store does not keep the products, although the same save wrote them to the file, as
        // the next check shows.
        QVERIFY(writable.settings().products.isEmpty());
        QCOMPARE(stored(u"sp"_s, u"0"_s), std::optional<QString>(u"咖啡|12"_s));
    }

    void decode_data()
    {
        // A byte order mark settles the encoding. Without one the bytes are read as UTF-8 if all
        // of them are valid, and otherwise as GBK.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString text = QStringLiteral(u"[sp]\n0=咖啡|12\n");
        // The flag puts the byte order mark in front of the encoded text.
        QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        QTest::addRow("ASCII") << QByteArray("[kp]\n0=a\n") << u"[kp]\n0=a\n"_s;
        QTest::addRow("UTF-8") << text.toUtf8() << text;
        QTest::addRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << text;
        QTest::addRow("UTF-16 LE with BOM") << QByteArray(le.encode(text)) << text;
        QTest::addRow("UTF-16 BE with BOM") << QByteArray(be.encode(text)) << text;
        // BF cannot start a character in UTF-8, so these bytes are not valid there and are read as
        // GBK.
        QTest::addRow("GBK") << QByteArray("[sp]\n0=\xBF\xA7\xB7\xC8|12\n") << text;
        // One byte that cannot be UTF-8 makes the whole file GBK.
        QTest::addRow("GBK after valid UTF-8")
            << QByteArray("[user]\ndw=\xE5\x92\x96\xE5\x95\xA1\n[sp]\n0=\xBF\xA7\xB7\xC8|12\n")
            << u"[user]\ndw=鍜栧暋\n[sp]\n0=咖啡|12\n"_s;
        // A UTF-8 sequence cut off by the end of the file is not valid UTF-8 either.
        QTest::addRow("UTF-8 cut off at the end")
            << QByteArray("[user]\ndw=Shop\xE5\x92") << u"[user]\ndw=Shop鍜"_s;
        // The length is given because the text holds zero bytes, which would otherwise end it
        // early. The last byte is half a character and becomes U+FFFD.
        QTest::addRow("UTF-16 with an odd byte at the end")
            << QByteArray("\xFF\xFEk\0=\0v\0!", 9) << u"k=v\uFFFD"_s;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeIniText(bytes), text);
    }

    void legacyGbkFile()
    {
        // The test works on a copy, since the save further down rewrites the file.
        QVERIFY(QFile::copy(QStringLiteral(XP_FIXTURES "/settings/legacy-gbk.ini"), m_path));
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());

        Settings expected = layoutState();
        // Names and prices show that the bytes were decoded as GBK before the entries were split.
        expected.products = {{QStringLiteral(u"咖啡"), 12}, {QStringLiteral(u"奶茶"), 8.5}};
        expected.operators = {QStringLiteral(u"张三"), QStringLiteral(u"李四")};
        expected.font.charset = 134;
        expected.margins.blankBefore = QStringLiteral("2");
        expected.margins.blankAfter = QStringLiteral("5");
        expected.margins.leadingSpaces = QStringLiteral("6");
        expected.merchant.phone = QStringLiteral(u"（0571）88886666");
        expected.merchant.address = QStringLiteral(u"杭州市西湖区");
        expected.merchant.name = QStringLiteral(u"墨梭茶社");
        QCOMPARE(describe(s), describe(expected));
        QCOMPARE(s.font, expected.font);

        // A save turns the file into UTF-8 and keeps what was in it.
        QCOMPARE(save(m_path, s), QString());
        const QByteArray bytes = readBytes();
        // The file is written without a byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // Bytes that are not valid UTF-8 would turn into U+FFFD when decoded, and encoding that
        // again would give other bytes.
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
        Settings again = layoutState();
        QCOMPARE(load(m_path, again), QString());
        QCOMPARE(describe(again), describe(expected));
        // The phone is still under [print], in the new encoding, so the next load finds it.
        QCOMPARE(stored(u"print"_s, u"dh"_s), std::optional<QString>(expected.merchant.phone));
    }

    void unknownEntriesSurviveASave()
    {
        // Section and key are spelled [Print] and FONT on purpose: the save has to find them
        // without regard to letter case.
        writeText(QStringLiteral(u"; made by hand\n"
                                 u"[other]\nkey=value\n名字=值\n"
                                 u"[Print]\nFONT=FF000008FFFFFFF0000C006000100002宋体\n"
                                 u"extra=\"quoted\"\njsy=再见\n"
                                 u"[sp]\nnote= spaced\n"
                                 u"[user]\nzz=1\n"));
        Settings s = layoutState();
        QCOMPARE(load(m_path, s), QString());
        // A changed font forces the save to rewrite a line that is already there.
        s.font.bold = true;
        QCOMPARE(save(m_path, s), QString());

        const QString text = QString::fromUtf8(readBytes());
        // The comment stands before the first section and has to stay there.
        QVERIFY2(text.startsWith(u"; made by hand\n"), qPrintable(text));
        QVERIFY2(text.contains(u"[other]\nkey=value\n名字=值\n"), qPrintable(text));
        // The value of an unknown key keeps its quotes as they were.
        QVERIFY2(text.contains(u"extra=\"quoted\"\n"), qPrintable(text));
        // The blank after the = sign was not quoted, so it is not part of the value and is gone
        // after the save.
        QVERIFY2(text.contains(u"note=spaced\n"), qPrintable(text));
        QVERIFY2(text.contains(u"zz=1\n"), qPrintable(text));
        QVERIFY2(text.contains(u"jsy=再见\n"), qPrintable(text));
        // The stored font is replaced where it stands, not added beside it.
        QCOMPARE(text.count(u"[print]", Qt::CaseInsensitive), 1);
        QCOMPARE(text.count(u"font=", Qt::CaseInsensitive), 1);
        // The key keeps its spelling and only its value changes: bold turns the style digit from 0
        // to 1.
        QVERIFY2(text.contains(u"FONT=FF000008FFFFFFF0000C006000110002宋体\n"), qPrintable(text));
    }

    void folderThatIsAFile()
    {
        // With a plain file in place of the folder, the path below it can be neither read nor
        // created.
        QFile blocker(m_dir->filePath(QStringLiteral("file.txt")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_path = m_dir->filePath(QStringLiteral("file.txt/printerset.ini"));

        Settings s = layoutState();
        // A path that cannot exist is treated like a missing file when loading; the error comes
        // only with the save.
        QCOMPARE(load(m_path, s), QString());
        QCOMPARE(save(m_path, filledState()), u"Unable to write to "_s + m_path);
    }

    // A write that fails half-way (here: the file size limit, which binds root too) leaves the
    // old file as it was.
    void failedWriteLeavesTheOldFile()
    {
        const QByteArray old = QByteArrayLiteral("[sp]\n0=old|1\n[other]\nkeep=1\n");
        writeBytes(old);
        Settings s = layoutState();
        // Each of the 2000 lines takes at least 14 bytes, so the text is far longer than the 4096
        // bytes allowed below and the write has to break off.
        for (int i = 0; i < 2000; ++i)
            s.products.append({QStringLiteral("product %1").arg(i), double(i)});

        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        // Only the soft limit is lowered. A process may raise that again up to the hard limit
        // without special rights.
        small.rlim_cur = 4096;
        // Going over the limit sends SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error that the save can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
            // The skip leaves the test at once, so the handler has to be put back first.
            std::signal(SIGXFSZ, previousHandler);
            QSKIP("cannot lower the file size limit");
        }
        const QString error = save(m_path, s);
        // Limit and handler are restored before the comparisons: a failed one returns from the
        // test and would leave the small limit in force for the tests after it.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(error, u"Unable to write to "_s + m_path);
        QCOMPARE(readBytes(), old);
        // Hidden files are listed too, so a half-written temporary file left in the folder would
        // show.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"printerset.ini"_s});
    }

    // A shop's whole catalogue comes back, and stale higher keys are removed. (Speed is
    // measured in bench/, not here.)
    void manyProducts()
    {
        Settings s = layoutState();
        const int count = 100000;
        s.products.reserve(count);
        // Adding 0.5 gives every price a decimal part that is held exactly, so the numbers can be
        // compared directly.
        for (int i = 0; i < count; ++i)
            s.products.append({QStringLiteral(u"商品%1").arg(i), i + 0.5});
        // The new list ends at key 99999. If the stale key 100005 were left, the load would find
        // one product too many.
        writeText(QStringLiteral("[sp]\n%1=stale|1\n").arg(count + 5));

        QCOMPARE(save(m_path, s), QString());
        Settings back = layoutState();
        QCOMPARE(load(m_path, back), QString());

        QCOMPARE(back.products.size(), count);
        QCOMPARE(back.products[count - 1].name, QStringLiteral(u"商品99999"));
        QCOMPARE(back.products[count - 1].unitPrice, 99999.5);
        // With keys sorted as text, 10 would come right after 1, and product 10 would stand at
        // position 2.
        QCOMPARE(back.products[10].name, QStringLiteral(u"商品10"));
    }
};

// The settings are files and text, so no display is needed to run these tests.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
