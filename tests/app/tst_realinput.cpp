// The window on a real X server (the Xvfb of scripts/test), driven as a person drives it: mouse
// and keyboard through xdotool (XTEST), the clipboard of another program through xclip. These
// show what offscreen events miss: pop-ups that take a click, where the focus is, what Enter
// and a paste do.

#include "WindowFixture.h"

#include "common/CupsJobs.h"
#include "common/TwoWayPrinter.h"

#include "journal/Journal.h"
#include "platform/GoodsGrid.h"
#include "receipt/Receipt.h"

#include <QDateEdit>
#include <QListWidget>
#include <QTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestRealInput : public QObject
{
    Q_OBJECT

    // Runs xdotool and lets the window take the events it sent.
    static bool xdo(const QStringList &args)
    {
        const bool ok = QProcess::execute(u"xdotool"_s, args) == 0;
        QTest::qWait(150);
        return ok;
    }
    static QStringList moveTo(const QWidget *w, QPoint at)
    {
        const QPoint p = w->mapToGlobal(at);
        return {u"mousemove"_s, QString::number(p.x()), QString::number(p.y())};
    }
    static bool clickOn(QWidget *w)
    {
        return xdo(moveTo(w, w->rect().center()) + QStringList{u"click"_s, u"1"_s});
    }
    // The pointer over the window's content off any control, so that keys reach the window,
    // without a click.
    static bool pointAtWindow(const WindowFixture &f)
    {
        return xdo(moveTo(f.window->centralWidget(), QPoint(4, 4)));
    }
    static bool type(const QString &text) { return xdo({u"type"_s, u"--delay"_s, u"40"_s, text}); }
    static bool key(const QString &keys) { return xdo({u"key"_s, keys}); }

    static QStringList goodsRow(const WindowFixture &f, int row)
    {
        auto *grid = f.goodsGrid();
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << grid->cell(c, row);
        return cells;
    }

    std::unique_ptr<QProcess> m_clipboard;

    // Another program owns the clipboard with `text`, as after a copy in a browser.
    void copyElsewhere(const QString &text)
    {
        m_clipboard = std::make_unique<QProcess>();
        m_clipboard->start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-i"_s});
        QVERIFY(m_clipboard->waitForStarted());
        m_clipboard->write(text.toUtf8());
        m_clipboard->closeWriteChannel();
        QTest::qWait(300);
    }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        if (QGuiApplication::platformName() != u"xcb") {
            QString why = u"needs an X server (QT_QPA_PLATFORM=xcb and DISPLAY, as scripts/test "
                          "sets them)"_s;
            // main() asked for xcb and got its offscreen fallback: no X server answered.
            if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"xcb")) {
                const QString display = qEnvironmentVariable("DISPLAY");
                why = u"no X display (DISPLAY unset or unreachable): %1; the test needs an X "
                      "server, as scripts/test starts one (Xvfb)"_s.arg(
                          display.isEmpty() ? u"DISPLAY is unset"_s
                                            : u"DISPLAY=%1 does not answer"_s.arg(display));
            }
            if (qEnvironmentVariableIsSet("XP_REQUIRE_X"))
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        for (const QString &tool : {u"xdotool"_s, u"xclip"_s})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool));
    }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup()
    {
        if (m_clipboard) {
            m_clipboard->kill();
            m_clipboard->waitForFinished();
            m_clipboard.reset();
        }
    }

    // A name typed into 品名 stays as typed: nothing pops up to take the next click, so the
    // click on 单价 moves the focus there and the next digit lands in 单价.
    void clickAfterTypingANameGoesWhereItPoints()
    {
        WindowFixture f("[sp]\n0=ABC|3\n1=ABD|4\n[kp]\n0=ABE\n");
        f.open();
        QVERIFY(clickOn(f.productBox()->lineEdit()));
        QVERIFY(type(u"AB"_s));
        QVERIFY(clickOn(f.unitPriceEdit()));
        QVERIFY(type(u"2"_s));
        QTRY_COMPARE(f.unitPriceEdit()->text(), u"2"_s);
        QCOMPARE(f.productBox()->currentText(), u"AB"_s);
        QVERIFY(clickOn(f.quantityEdit()));
        QVERIFY(type(u"3"_s));
        QTRY_COMPARE(f.amountEdit()->text(), u"6.00"_s);
        QVERIFY(clickOn(f.addButton()));
        QTRY_COMPARE(goodsRow(f, 1), (QStringList{u"AB"_s, u"2.00"_s, u"3.00"_s, u"6.00"_s}));

        // The operator box behaves the same.
        QVERIFY(clickOn(f.operatorBox()->lineEdit()));
        QVERIFY(type(u"AB"_s));
        QVERIFY(clickOn(f.totalEdit()));
        QVERIFY(type(u"9"_s));
        QTRY_COMPARE(f.totalEdit()->text(), u"6.009"_s);
        QCOMPARE(f.operatorBox()->currentText(), u"AB"_s);
    }

    // The window opens ready for the first product: keys typed before any click land in the
    // product box, and nothing else that prints changes.
    void typingAtStartGoesToTheProductBox()
    {
        WindowFixture f;
        f.open();
        QVERIFY(pointAtWindow(f));
        QCOMPARE(QApplication::focusWidget(), f.productBox());
        const QDate today = QDate::currentDate();
        QVERIFY(type(u"1999"_s));
        QTRY_COMPARE(f.productBox()->currentText(), u"1999"_s);
        QCOMPARE(f.invoiceDateEdit()->date(), today);
        for (QLineEdit *box : {f.unitPriceEdit(), f.quantityEdit(), f.amountEdit(), f.totalEdit(),
                               f.merchantNameEdit()})
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
    }

    // A sale without the mouse: a known product found by its pinyin initials and Enter, its
    // quantity and Enter; a new product, its price and its quantity, each with Enter; Ctrl+P
    // prints, and the question answers to a key.
    void keyboardSale_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::addRow("Y clears") << u"y"_s << true;
        QTest::addRow("N keeps") << u"n"_s << false;
        QTest::addRow("Enter is Yes") << u"Return"_s << true;
    }
    void keyboardSale()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        TwoWayPrinter printer;
        WindowFixture f("[sp]\n0=咖啡|12\n1=可乐|3\n[print]\nqk=0\nhk=0\n[escpos]\n"
                        "connection=network\nhost=127.0.0.1\nport="
                        + QByteArray::number(printer.port()) + "\n");
        f.desktop.realQuestions = true;
        f.open();
        QVERIFY(pointAtWindow(f));
        QVERIFY(type(u"kf"_s));
        auto *suggestions = f.window->findChild<QListWidget *>(u"ComboBox1Suggestions"_s);
        QVERIFY(suggestions);
        QTRY_VERIFY(suggestions->isVisible());
        QCOMPARE(suggestions->item(0)->text(), u"咖啡"_s);
        QVERIFY(key(u"Return"_s));
        QTRY_COMPARE(f.productBox()->currentText(), u"咖啡"_s);
        QCOMPARE(f.unitPriceEdit()->text(), u"12.00"_s);
        QCOMPARE(QApplication::focusWidget(), f.quantityEdit()); // the price came with it
        QVERIFY(type(u"2"_s));
        QVERIFY(key(u"Return"_s));
        QTRY_COMPARE(goodsRow(f, 1), (QStringList{u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s}));
        QCOMPARE(QApplication::focusWidget(), f.productBox());

        // A new product: its price is asked for.
        QVERIFY(type(u"Tea"_s));
        QVERIFY(key(u"Return"_s));
        QTRY_COMPARE(QApplication::focusWidget(), f.unitPriceEdit());
        QVERIFY(type(u"3.5"_s));
        QVERIFY(key(u"Return"_s));
        QTRY_COMPARE(QApplication::focusWidget(), f.quantityEdit());
        QVERIFY(type(u"2"_s));
        QVERIFY(key(u"Return"_s));
        QTRY_COMPARE(goodsRow(f, 2), (QStringList{u"Tea"_s, u"3.50"_s, u"2.00"_s, u"7.00"_s}));
        QCOMPARE(f.totalEdit()->text(), u"31.00"_s);
        // Enter in the empty product box does nothing.
        QVERIFY(key(u"ctrl+a"_s));
        QVERIFY(key(u"BackSpace"_s));
        QVERIFY(key(u"Return"_s));
        QCOMPARE(QApplication::focusWidget(), f.productBox());
        QCOMPARE(goodsRow(f, 3), QStringList(4, QString()));

        // The question is answered from the keyboard, by xdotool while it waits.
        QTimer::singleShot(1500, [answer] { QProcess::execute(u"xdotool"_s, {u"key"_s, answer}); });
        QVERIFY(key(u"ctrl+p"_s));
        QTRY_COMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        QTRY_COMPARE_WITH_TIMEOUT(f.goodsGrid()->cell(1, 1).isEmpty(), cleared, 5000);
        QCOMPARE(f.totalEdit()->text().isEmpty(), cleared);
        QVERIFY(printer.waitForPrinted("\x1d\x56\x42", std::chrono::seconds(5)));
    }

    // A scanner types a code and Return at its own speed, 5 ms a key, in one go.
    static bool scan(const QString &code)
    {
        const QStringList typeCode = {u"type"_s, u"--delay"_s, u"5"_s, code};
        return QProcess::execute(u"xdotool"_s, typeCode) == 0 && xdo({u"key"_s, u"Return"_s});
    }

    // A barcode scanner types digits and Enter at its own speed: a known code adds one of its
    // product at its price; an unknown one says which code, and adds nothing. In a figure box
    // the scanned code is taken out of it again.
    void barcodeScanner()
    {
        WindowFixture f("[sp]\n0=咖啡|12\n1=可乐|3\n[barcode]\n0=6901234567892|可乐\n");
        f.open();
        QVERIFY(pointAtWindow(f));
        QVERIFY(scan(u"6901234567892"_s));
        QTRY_COMPARE(goodsRow(f, 1), (QStringList{u"可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s}));
        QCOMPARE(QApplication::focusWidget(), f.productBox());

        QVERIFY(scan(u"1234567890128"_s));
        QTRY_COMPARE(f.desktop.infos,
                     QStringList{u"条码 1234567890128 不是已知商品的条码，没有添加商品。"_s});
        QCOMPARE(goodsRow(f, 2), QStringList(4, QString()));
        QCOMPARE(f.totalEdit()->text(), u"3.00"_s);

        // Scanned while the quantity box had the focus.
        QVERIFY(clickOn(f.quantityEdit()));
        QVERIFY(type(u"4"_s));
        QVERIFY(scan(u"6901234567892"_s));
        QTRY_COMPARE(goodsRow(f, 2), (QStringList{u"可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s}));
        QCOMPARE(f.totalEdit()->text(), u"6.00"_s);
    }

    // Tab twice from the grid reaches 清除; Enter clicks it.
    void enterClicksTheFocusedButton()
    {
        WindowFixture f;
        f.open();
        QVERIFY(pointAtWindow(f));
        auto *grid = f.goodsGrid();
        grid->setCell(1, 1, u"Tea"_s);
        f.totalEdit()->setText(u"3.00"_s);
        grid->setFocus(Qt::OtherFocusReason);
        QVERIFY(key(u"Tab"_s));
        QVERIFY(key(u"Tab"_s));
        QCOMPARE(QApplication::focusWidget(), f.clearButton());
        QVERIFY(key(u"Return"_s));
        QTRY_VERIFY(grid->cell(1, 1).isEmpty());
        QVERIFY(f.totalEdit()->text().isEmpty());
    }

    // A text with line breaks pasted into a one-line box keeps its first line only, so it can
    // reach neither the receipt nor printerset.ini; a print and a restart bring back every entry.
    void pastedLineBreaksStayOut()
    {
        WindowFixture f("[sp]\n0=Tea|3\n[kp]\n0=Li\n[user]\ndw=Shop\n");
        f.open();
        copyElsewhere(u"line1\n[sp]\n0=evil|9"_s);
        QVERIFY(clickOn(f.merchantNameEdit()));
        QVERIFY(key(u"ctrl+a"_s));
        QVERIFY(key(u"ctrl+v"_s));
        QTRY_COMPARE(f.merchantNameEdit()->text(), u"line1"_s);

        // Into the middle of a product name: the rest of the box stays.
        QVERIFY(clickOn(f.productBox()->lineEdit()));
        QVERIFY(type(u"ab"_s));
        QVERIFY(key(u"Left"_s));
        QVERIFY(key(u"ctrl+v"_s));
        QTRY_COMPARE(f.productBox()->currentText(), u"aline1b"_s);
    }

    // The same paste, then a print and a restart: every entry of the file is as it was, and
    // the pasted lines added no product and moved no key.
    void pasteThenPrintThenRestart()
    {
        if (const QString reason = CupsJobs::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        WindowFixture f("[sp]\n0=Tea|3\n[kp]\n0=Li\n[print]\nqk=1\n[user]\ndw=Shop\ndd=Road\n");
        f.desktop.answers = {false};
        f.open();
        copyElsewhere(u"line1\n[sp]\n0=evil|9"_s);
        for (QLineEdit *box : {f.merchantNameEdit(), f.addressEdit()}) {
            QVERIFY(clickOn(box));
            QVERIFY(key(u"ctrl+a"_s));
            QVERIFY(key(u"ctrl+v"_s));
            QTRY_COMPARE(box->text(), u"line1"_s);
        }
        QVERIFY(clickOn(f.operatorBox()->lineEdit()));
        QVERIFY(key(u"ctrl+v"_s));
        QTRY_COMPARE(f.operatorBox()->currentText(), u"line1"_s);
        f.totalEdit()->setText(u"3.00"_s);
        QVERIFY(clickOn(f.printButton()));
        QTRY_COMPARE(f.desktop.asked, QStringList{u"是否清除数据？"_s});
        QVERIFY(f.desktop.errors.isEmpty());

        f.window.reset();
        f.open();
        QVERIFY(f.desktop.errors.isEmpty());
        QCOMPARE(f.productBox()->count(), 1);
        QCOMPARE(f.productBox()->itemText(0), u"Tea"_s);
        QCOMPARE(f.window->catalogue().size(), 1);
        QCOMPARE(f.operatorBox()->count(), 2);
        QCOMPARE(f.operatorBox()->itemText(1), u"line1"_s);
        QCOMPARE(f.merchantNameEdit()->text(), u"line1"_s);
        QCOMPARE(f.addressEdit()->text(), u"line1"_s);
        QCOMPARE(f.blankBeforeEdit()->text(), u"1"_s);
        QVERIFY(!f.iniBytes().contains("evil"));
    }

    // The 收款 box as a cashier works it, keys only: the amount handed over, Enter. The box
    // takes the keys as it opens over the window, and the receipt keeps the change. The amount
    // starts with 2, the key of 微信 on the list: typed at once it is money, not a way.
    void paymentBoxByKeys()
    {
        if (const QString reason = CupsJobs::unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        WindowFixture f("[sp]\n0=Tea|3\n[print]\nqk=0\nhk=0\n[counter]\npayment=1\n");
        f.desktop.answers = {false};
        f.open();
        addGoodsLine(f, u"Tea"_s, u"3"_s, u"2"_s);
        bool typed = false;
        QTimer::singleShot(800, [&] { typed = type(u"20"_s) && key(u"Return"_s); });
        QVERIFY(clickOn(f.printButton()));
        QTRY_COMPARE_WITH_TIMEOUT(f.desktop.asked, QStringList{u"是否清除数据？"_s}, 60'000);
        QVERIFY(typed);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.saleFacts(1), (SaleFacts{PaymentMethod::Cash, 2000, 1400, 1}));
    }
};

// QApplication on xcb aborts in its constructor when no X server answers. Asking for xcb with the
// offscreen platform behind it starts the test either way; initTestCase then skips, saying why.
int main(int argc, char **argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "xcb")
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestRealInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realinput.moc"
