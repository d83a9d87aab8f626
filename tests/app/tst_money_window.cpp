// The till's money through the real window, to an emulated two-way receipt printer on
// 127.0.0.1: a sale with change, a copy that is no sale, the copies of a sale, a void and a
// refund from the journal window (each in the day's summary and the export), a refund beyond
// what was sold refused, and a shift close whose counted cash differs.

#include "common/TwoWayPrinter.h"
#include "WindowFixture.h"

#include "commands/Corrections.h"
#include "commands/JournalWindow.h"
#include "commands/ShiftDialog.h"
#include "journal/Journal.h"
#include "journal/TillBook.h"
#include "platform/PaymentDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray settingsFor(const TwoWayPrinter &printer, const QByteArray &extra = {})
{
    return "[sp]\n0=咖啡|12\n1=奶茶|8\n[print]\nqk=0\nhk=0\nqkg=2\n[user]\ndw=星光\n"
           "[escpos]\nconnection=network\nhost=127.0.0.1\nport="
           + QByteArray::number(printer.port()) + "\n" + extra;
}

// Each modal dialog the program brings up, handled in turn by the step for its kind: a timer
// looks for the next one while the program waits in it. Steps run once each, in order.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;

    // The next step, for a dialog that `matches`.
    void then(std::function<bool(QDialog *)> matches, Step step)
    {
        m_steps.append({std::move(matches), std::move(step)});
    }
    template<typename Dialog>
    void then(std::function<void(Dialog *)> step)
    {
        then([](QDialog *d) { return qobject_cast<Dialog *>(d) != nullptr; },
             [step](QDialog *d) { step(qobject_cast<Dialog *>(d)); });
    }

    // Runs `open` with the script watching; true when every step ran.
    bool run(const std::function<void()> &open)
    {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A dialog whose step is still running (waiting in a dialog it opened, or for a
            // printer) is left to it.
            if (!dialog || m_next >= m_steps.size() || m_running.contains(dialog))
                return;
            if (!m_steps[m_next].first(dialog))
                return;
            m_running.append(dialog);
            // Advanced first: the step may open the next dialog and wait in it. It runs from a
            // timer of its own, since a timer never fires again while its slot runs.
            const Step step = m_steps[m_next++].second;
            QTimer::singleShot(0, this, [this, step, dialog, alive = QPointer<QDialog>(dialog)] {
                if (alive)
                    step(dialog);
                m_running.removeOne(dialog);
            });
        });
        timer.start(20);
        open();
        return m_next == m_steps.size();
    }

private:
    QList<std::pair<std::function<bool(QDialog *)>, Step>> m_steps;
    qsizetype m_next = 0;
    QList<QDialog *> m_running;
};

QPushButton *buttonNamed(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QString::fromLatin1(name));
}

void selectReceipt(JournalWindow *window, int row)
{
    auto *table = window->findChild<QTableView *>(u"receiptTable"_s);
    table->selectRow(row);
}

} // namespace

class TestMoneyWindow : public QObject
{
    Q_OBJECT

    static void print(WindowFixture &f) { f.child<QAction>("ActionPrint")->trigger(); }

    static void noErrors(const WindowFixture &f)
    {
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
    }

private slots:
    void initTestCase() { SetUpApplication(); }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // 收款 on: 1 chooses cash, the amount tendered and Enter print the receipt with what was
    // paid and the change; the journal keeps them.
    void saleWithChange()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, "[counter]\npayment=1\n"));
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        ModalScript script;
        script.then<PaymentDialog>([](PaymentDialog *box) {
            auto *methods = box->findChild<QListWidget *>(u"paymentMethods"_s);
            QTest::keyClick(methods, Qt::Key_1);
            auto *tendered = box->findChild<QLineEdit *>(u"paymentTendered"_s);
            QVERIFY(tendered->hasFocus());
            QTest::keyClicks(tendered, u"50"_s);
            QCOMPARE(box->findChild<QLabel *>(u"paymentChange"_s)->text(), u"26.00"_s);
            QTest::keyClick(tendered, Qt::Key_Return);
        });
        QVERIFY(script.run([&] { print(f); }));
        noErrors(f);
        for (const QString &line :
             {u"  实收:50.00\n"_s, u"  找零:26.00\n"_s, u"  支付方式:现金\n"_s})
            QVERIFY2(printer.waitForPrinted(gbk(line), std::chrono::seconds(5)), qPrintable(line));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.saleFacts(1), (SaleFacts{PaymentMethod::Cash, 5000, 2600, 1}));
        QVERIFY(journal.receipt(1)->record.printedText.contains(u"  找零:26.00\n"_s));
    }

    // Paid another way, the number key alone on the list takes the exact total; from the
    // amount, where the box opens, Down reaches the way and Enter takes it.
    void saleByWeChat_data()
    {
        QTest::addColumn<bool>("fromTheAmount");
        QTest::newRow("number key on the list") << false;
        QTest::newRow("down from the amount") << true;
    }
    void saleByWeChat()
    {
        QFETCH(bool, fromTheAmount);
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, "[counter]\npayment=1\n"));
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        ModalScript script;
        script.then<PaymentDialog>([fromTheAmount](PaymentDialog *box) {
            auto *methods = box->findChild<QListWidget *>(u"paymentMethods"_s);
            auto *tendered = box->findChild<QLineEdit *>(u"paymentTendered"_s);
            QVERIFY(tendered->hasFocus());
            if (fromTheAmount) {
                QTest::keyClick(tendered, Qt::Key_Down);
                QVERIFY(methods->hasFocus());
                QTest::keyClick(methods, Qt::Key_Return);
            } else {
                QTest::keyClick(methods, Qt::Key_2);
            }
        });
        QVERIFY(script.run([&] { print(f); }));
        noErrors(f);
        QVERIFY(printer.waitForPrinted(gbk(u"  支付方式:微信\n"_s), std::chrono::seconds(5)));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.saleFacts(1), (SaleFacts{PaymentMethod::WeChat, 2400, 0, 1}));
    }

    // Cash below the total is refused and the box stays; cancelled, nothing prints, nothing
    // is recorded and the goods stay.
    void tooLittleCashIsRefused()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, "[counter]\npayment=1\n"));
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        bool stayed = false;
        ModalScript script;
        script.then<PaymentDialog>([&](PaymentDialog *box) {
            QTest::keyClick(box->findChild<QListWidget *>(u"paymentMethods"_s), Qt::Key_Return);
            auto *tendered = box->findChild<QLineEdit *>(u"paymentTendered"_s);
            QTest::keyClicks(tendered, u"20"_s);
            QTest::keyClick(tendered, Qt::Key_Return);
            stayed = box->isVisible();
            box->reject();
        });
        QVERIFY(script.run([&] { print(f); }));
        QVERIFY(stayed);
        QCOMPARE(f.desktop.errors,
                 QStringList{u"The cash tendered, 20.00, is less than the total, 24.00."_s});
        QVERIFY(!printer.printed().contains(gbk(u"咖啡"_s)));
        QVERIFY(!QFile::exists(f.window->journalPath())
                || !Journal(f.window->journalPath()).lastReceiptNumber());
        QCOMPARE(f.totalEdit()->text(), u"24.00"_s);
        QVERIFY(f.desktop.asked.isEmpty());
    }

    // 打印 again on the same goods after answering No to clearing offers a copy: Yes prints a
    // reprint, not a sale; No records a new sale. Changed goods are a new sale without asking.
    void copyIsNotASale()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer));
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        f.desktop.answers = {false, true, false, false, false, false};
        print(f); // keep the goods
        print(f); // a copy
        print(f); // no copy: a second sale
        addGoodsLine(f, u"奶茶"_s, u"8"_s, u"1"_s);
        print(f); // other goods: no question
        noErrors(f);
        const QString copyQuestion
            = u"这些商品刚打印过（小票号 %1）。是否打印这张小票的副本？\n选“否”则记为一笔新的销售。"_s;
        QCOMPARE(f.desktop.asked,
                 (QStringList{u"是否清除数据？"_s, copyQuestion.arg(1), u"是否清除数据？"_s,
                              copyQuestion.arg(1), u"是否清除数据？"_s, u"是否清除数据？"_s}));
        QVERIFY(printer.waitForPrinted(gbk(u"重印 "_s), std::chrono::seconds(5)));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(3));
        QCOMPARE(journal.reprints(1).size(), 1);
        const DaySummary day = journal.summary(QDate::currentDate());
        QCOMPARE(day.receipts, 3);
        QCOMPARE(day.reprints, 1);
        QCOMPARE(day.totalFen, 2400 + 2400 + 3200);
    }

    // Two copies: one sale, one record that keeps the count, two labelled papers cut apart.
    void copiesOfOneSale()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer, "[receipt]\ncopies=2\n"));
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        print(f);
        noErrors(f);
        QVERIFY(printer.waitForPrinted(gbk(u"星光\n商户联\n"_s), std::chrono::seconds(5)));
        const QByteArray bytes = printer.printed();
        QCOMPARE(bytes.count(gbk(u"星光\n顾客联\n"_s)), 1);
        QCOMPARE(bytes.count(gbk(u"咖啡"_s)), 2);
        QCOMPARE(bytes.count("\x1dV"), 2);
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(1));
        QCOMPARE(journal.saleFacts(1)->copies, 2);
        QVERIFY(!journal.receipt(1)->record.printedText.contains(u"顾客联"_s));
    }

    // From the journal window: receipt 1 voided with a slip, one coffee of receipt 2
    // refunded; both stay in the list marked, and the day's summary and the export net them.
    void voidAndRefundFromTheJournal()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer));
        f.open();
        typeInto(f.operatorBox(), u"张三"_s);
        addGoodsLine(f, u"奶茶"_s, u"8"_s, u"1"_s);
        f.desktop.answers = {true, true, true};
        print(f);
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        print(f);
        noErrors(f);

        QString summary;
        QStringList marks;
        ModalScript script;
        script.then<JournalWindow>([](JournalWindow *window) {
            selectReceipt(window, 0);
            buttonNamed(window, "voidButton")->click();
        });
        script.then<VoidDialog>([](VoidDialog *dialog) {
            dialog->findChild<QComboBox *>(u"voidReason"_s)->setCurrentIndex(1);
            dialog->findChild<QCheckBox *>(u"voidPrintSlip"_s)->setChecked(true);
            dialog->accept();
        });
        script.then<JournalWindow>([](JournalWindow *window) {
            QVERIFY(!buttonNamed(window, "voidButton")->isEnabled()); // void already
            selectReceipt(window, 1);
            buttonNamed(window, "refundButton")->click();
        });
        script.then<RefundDialog>([](RefundDialog *dialog) {
            auto *lines = dialog->findChild<QTableWidget *>(u"refundLines"_s);
            lines->item(0, 4)->setText(u"1"_s);
            QCOMPARE(dialog->findChild<QLabel *>(u"refundTotal"_s)->text(), u"-12.00"_s);
            dialog->accept();
        });
        script.then<JournalWindow>([&](JournalWindow *window) {
            auto *table = window->findChild<QTableView *>(u"receiptTable"_s);
            for (int row = 0; row < 2; ++row)
                marks.append(table->model()->index(row, 5).data().toString());
            buttonNamed(window, "summaryButton")->click();
            summary = window->findChild<QPlainTextEdit *>(u"receiptText"_s)->toPlainText();
            window->reject();
        });
        QVERIFY(script.run([&] { f.child<QAction>("ActionJournal")->trigger(); }));
        noErrors(f);
        QCOMPARE(marks, (QStringList{u"已作废"_s, u"已退货 12.00"_s}));
        QVERIFY2(summary.contains(u"作废:                      1         -8.00\n"_s)
                     && summary.contains(u"退货:                      1        -12.00\n"_s)
                     && summary.contains(u"净额: 12.00\n"_s),
                 qPrintable(summary));

        QVERIFY(printer.waitForPrinted(gbk(u"作废 小票号 000001"_s), std::chrono::seconds(5)));
        QVERIFY(printer.waitForPrinted(gbk(u"原小票号:000002"_s), std::chrono::seconds(5)));
        QVERIFY(printer.printed().contains(gbk(u"原因:顾客取消"_s)));
        QVERIFY(printer.printed().contains(gbk(u"退款大写:壹拾贰元整"_s)));
        Journal journal(f.window->journalPath());
        QCOMPARE(journal.voidOf(1)->operatorName, u"张三"_s);
        QCOMPARE(journal.refundsOf(2).size(), 1);
        QCOMPARE(journal.refundsOf(2).first().state, RecordState::Printed);
        const QString csv
            = QString::fromUtf8(journal.exportCsv(QDate::currentDate(), QDate::currentDate()));
        QVERIFY2(csv.contains(u",已作废\r\n"_s) && csv.contains(u",已退货 12.00\r\n"_s),
                 qPrintable(csv));
        QVERIFY(journal.verifyChain().intact);
    }

    // A refund beyond what the receipt sold is refused in the box, naming the product; the box
    // stays, and nothing is recorded or printed.
    void refundBeyondSoldIsRefused()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer));
        f.open();
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        f.desktop.answers = {true};
        print(f);
        bool stayed = false;
        ModalScript script;
        script.then<JournalWindow>([](JournalWindow *window) {
            selectReceipt(window, 0);
            buttonNamed(window, "refundButton")->click();
        });
        script.then<RefundDialog>([&](RefundDialog *dialog) {
            dialog->findChild<QTableWidget *>(u"refundLines"_s)->item(0, 4)->setText(u"3"_s);
            dialog->accept();
            stayed = dialog->isVisible();
            dialog->reject();
        });
        script.then<JournalWindow>([](JournalWindow *window) { window->reject(); });
        QVERIFY(script.run([&] { f.child<QAction>("ActionJournal")->trigger(); }));
        QVERIFY(stayed);
        QCOMPARE(f.desktop.errors,
                 QStringList{u"At most 2.00 of 咖啡 can be refunded, counting earlier refunds."_s});
        QVERIFY(!printer.printed().contains(gbk(u"退货单"_s)));
        Journal journal(f.window->journalPath());
        QVERIFY(journal.refundsOf(1).isEmpty());
    }

    // 交班: the cash expected from the float and the cash sales, the counted cash's difference;
    // the X report closes nothing, 确定交班 records the close and prints the 交班单.
    void shiftCloseWithADifference()
    {
        TwoWayPrinter printer;
        WindowFixture f(settingsFor(printer));
        f.open();
        typeInto(f.operatorBox(), u"李四"_s);
        addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s);
        f.desktop.answers = {true};
        print(f);

        QString difference;
        ModalScript script;
        script.then<ShiftDialog>([&](ShiftDialog *dialog) {
            auto *floatBox = dialog->findChild<QLineEdit *>(u"shiftFloat"_s);
            floatBox->clear();
            QTest::keyClicks(floatBox, u"100"_s);
            buttonNamed(dialog, "xReport")->click();
            QTest::keyClicks(dialog->findChild<QLineEdit *>(u"shiftCounted"_s), u"120.00"_s);
            difference = dialog->findChild<QLabel *>(u"shiftDifference"_s)->text();
            buttonNamed(dialog, "shiftClose")->click();
        });
        QVERIFY(script.run([&] { f.child<QAction>("ActionShiftClose")->trigger(); }));
        noErrors(f);
        QCOMPARE(difference, u"-4.00"_s);
        QVERIFY(printer.waitForPrinted(gbk(u"交班单"_s), std::chrono::seconds(5)));
        const QByteArray bytes = printer.printed();
        QVERIFY(bytes.indexOf(gbk(u"X 报表(未交班)"_s)) < bytes.indexOf(gbk(u"交班单"_s)));
        QVERIFY(bytes.contains(gbk(u"  应有现金:                 124.00"_s)));
        QVERIFY(bytes.contains(gbk(u"  差额:                      -4.00"_s)));
        Journal journal(f.window->journalPath());
        const DaySummary day = journal.summary(QDate::currentDate());
        QCOMPARE(day.shifts.size(), 1);
        QCOMPARE(day.shifts.first().operatorName, u"李四"_s);
        QCOMPARE(day.shifts.first().expectedFen, 12400);
        QCOMPARE(day.shifts.first().countedFen, 12000);
        // The next shift starts after the close, with its float.
        const ShiftFigures next = journal.shiftFigures(0);
        QCOMPARE(next.money.sales, 0);
        QCOMPARE(next.lastFloatFen, 10000);
    }
};

QTEST_MAIN(TestMoneyWindow)
#include "tst_money_window.moc"
