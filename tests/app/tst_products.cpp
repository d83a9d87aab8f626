// 商品管理 through the window: the catalogue as a table to add to, change and delete from,
// saved at once with the products where they always were and the barcodes in a section of
// their own; a wrong entry is said and the dialog stays.

#include "WindowFixture.h"

#include "settings/IniFile.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

// Each case starts from ini text, edits the table inside the modal dialog through withDialog, and
// then looks at the file, the product box and the collected errors. Table columns are 0 name, 1
// price, 2 barcode.
class TestProducts : public QObject
{
    Q_OBJECT

    // Runs `edit` on the dialog once it is open, then 确定.
    static bool withDialog(WindowFixture &f, const std::function<void(QDialog *)> &edit)
    {
        bool seen = false;
        // Set before the action is triggered, because trigger() returns only after the modal
        // dialog has closed; the timer fires in the dialog's event loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            edit(dialog);
            dialog->accept();
            if (dialog->isVisible())
                dialog->reject(); // refused: the test goes on
        });
        f.child<QAction>("ActionProducts")->trigger();
        // Tells only that the dialog was opened, not that its entries were accepted: a refused
        // edit returns true as well.
        return seen;
    }

    static QTableWidget *table(QDialog *dialog)
    {
        return dialog->findChild<QTableWidget *>(u"productTable"_s);
    }

    std::optional<QString> stored(const WindowFixture &f, const QString &section,
                                  const QString &key) const
    {
        // Reads the file afresh on each call, so the answer is what was saved and not what the
        // window holds in memory. A missing key gives nullopt.
        IniFile ini(f.iniPath());
        ini.load();
        return ini.value(section, key);
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void addChangeDelete()
    {
        WindowFixture f("[sp]\n0=咖啡|12.345\n1=可乐|3\n[barcode]\n0=6901234567892|可乐\n");
        f.open();
        QStringList shown;
        // The rows are noted before anything is edited, so `shown` holds the display form: 12.345
        // appears as 12.35 and 3 as 3.00.
        QVERIFY(withDialog(f, [&](QDialog *dialog) {
            QTableWidget *t = table(dialog);
            for (int row = 0; row < t->rowCount(); ++row)
                shown << t->item(row, 0)->text() + u'|' + t->item(row, 1)->text() + u'|'
                             + t->item(row, 2)->text();
            t->item(0, 2)->setText(u"1234567890128"_s); // 咖啡 gets a code
            t->selectRow(1);
            dialog->findChild<QPushButton *>(u"deleteProduct"_s)->click(); // 可乐 goes
            // One row is left after the deletion, so the added product is row 1. Its three cells
            // need items already, since item() returns null for a cell without one.
            dialog->findChild<QPushButton *>(u"addProduct"_s)->click();
            t->item(1, 0)->setText(u"面包"_s);
            t->item(1, 1)->setText(u"5.5"_s);
            t->item(1, 2)->setText(u"6920000000017"_s);
        }));
        QCOMPARE(shown, (QStringList{u"咖啡|12.35|"_s, u"可乐|3.00|6901234567892"_s}));
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        // The price left alone is written as it was, not as shown.
        QCOMPARE(stored(f, u"sp"_s, u"0"_s), std::optional<QString>(u"咖啡|12.345"_s));
        QCOMPARE(stored(f, u"sp"_s, u"1"_s), std::optional<QString>(u"面包|5.5"_s));
        // One product went and one came, so the keys are 0 and 1 again; a key 2 would mean that
        // the new product was appended without renumbering.
        QCOMPARE(stored(f, u"sp"_s, u"2"_s), std::nullopt);
        QCOMPARE(stored(f, u"barcode"_s, u"0"_s), std::optional<QString>(u"1234567890128|咖啡"_s));
        QCOMPARE(stored(f, u"barcode"_s, u"1"_s), std::optional<QString>(u"6920000000017|面包"_s));
        // The open window must follow the change without a restart, both in its product box and in
        // the catalogue that looks up codes.
        QCOMPARE(f.productBox()->count(), 2);
        QCOMPARE(f.productBox()->itemText(1), u"面包"_s);
        QCOMPARE(f.window->catalogue().productOfCode(u"6920000000017"_s),
                 std::optional<QString>(u"面包"_s));
    }

    void wrongEntriesAreSaid_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addRow("price") << 1 << u"abc"_s << u"'abc' is not a valid floating point value."_s;
        QTest::addRow("code") << 2 << u"12AB"_s
                              << u"The barcode 12AB on line 1 is not all digits."_s;
        // The edit goes to row 0, 咖啡, while this code already belongs to 可乐 on row 1.
        QTest::addRow("code twice")
            << 2 << u"6901234567892"_s
            << u"The barcode 6901234567892 stands on more than one product."_s;
        QTest::addRow("no name") << 0 << QString() << u"Line 1 has no product name."_s;
    }
    void wrongEntriesAreSaid()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, error);
        WindowFixture f("[sp]\n0=咖啡|12\n1=可乐|3\n[barcode]\n0=6901234567892|可乐\n");
        f.open();
        // Taken after open(), so that only what the dialog does can make a difference.
        const QByteArray before = f.iniBytes();
        QVERIFY(
            withDialog(f, [&](QDialog *dialog) { table(dialog)->item(0, column)->setText(text); }));
        QCOMPARE(f.desktop.errors, QStringList{error});
        // Nothing may be saved when one entry is wrong, not even the rows that are right, so the
        // file is compared byte for byte.
        QCOMPARE(f.iniBytes(), before);
        QCOMPARE(f.productBox()->count(), 2);
    }
};

// QTEST_MAIN creates the QApplication before the slots run, which the window and its dialogs need.
QTEST_MAIN(TestProducts)
#include "tst_products.moc"
