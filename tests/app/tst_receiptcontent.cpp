// What a receipt carries besides the boxes (a logo, a QR code, the receipt's number), through
// the real window: to the shared CUPS queue's PDF and to an emulated receipt printer on
// 127.0.0.1. A QR code must scan back to its text from what the printer got.
#include "common/CupsJobs.h"
#include "common/EscPosStream.h"
#include "common/TwoWayPrinter.h"
#include "common/ZbarRead.h"
#include "WindowFixture.h"
#include "journal/Journal.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace CupsJobs;

namespace {

// The pictures a receipt printer got, in order.
QList<QImage> rasterPictures(const QByteArray &bytes)
{
    return EscPosStream::Parse(bytes).pictures;
}

// What zbarimg reads in a picture the printer got, as a phone sees the paper.
QString scanned(const QImage &image, const QString &folder)
{
    return ZbarRead::Read(image, folder, 2);
}

// What zbarimg reads on the first page of a spooled PDF.
QString scannedPdf(const QString &pdf, const QString &folder)
{
    const QString prefix = folder + u"/page"_s;
    run(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                        u"-singlefile"_s, pdf, prefix});
    return ZbarRead::ReadFile(prefix + u".png"_s);
}

// A small logo: a black frame with a cross, `size` dots square.
QImage logoPicture(int size, bool cross)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(2, 2, size - 5, size - 5);
    if (cross)
        painter.drawLine(0, 0, size, size);
    return image;
}

} // namespace

class TestReceiptContent : public QObject
{
    Q_OBJECT

    QString m_marker;
    QTemporaryDir m_files;

    static void addCoffee(WindowFixture &f) { addGoodsLine(f, u"咖啡"_s, u"12"_s, u"2"_s); }

    static void print(WindowFixture &f) { f.child<QAction>("ActionPrint")->trigger(); }

    QByteArray networkSettings(const TwoWayPrinter &printer, const QByteArray &receipt,
                               const QByteArray &escpos = {}) const
    {
        return "[sp]\n0=咖啡|12\n[print]\nqk=0\nhk=0\nqkg=2\n[user]\ndw=店" + m_marker.toUtf8()
               + "\n[escpos]\nconnection=network\nhost=127.0.0.1\nport="
               + QByteArray::number(printer.port()) + "\n" + escpos + "[receipt]\n" + receipt;
    }

    QString file(const QString &name) const { return m_files.filePath(name); }

private slots:
    void initTestCase()
    {
        SetUpApplication();
        m_marker = QString::number(QCoreApplication::applicationPid());
        QVERIFY(m_files.isValid());
        if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
            QSKIP("zbarimg (zbar-tools) reads the QR codes back");
    }
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    // The receipt printer gets the code as a picture that scans back to its text, its caption
    // under it, and the receipt's number as the journal has it.
    void qrCodeOnTheReceiptPrinter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("web address") << u"https://example.com/pay?shop=7&till=2"_s;
        QTest::addRow("Chinese text") << u"扫码付款：星光咖啡馆"_s;
    }
    void qrCodeOnTheReceiptPrinter()
    {
        QFETCH(QString, text);
        TwoWayPrinter printer;
        WindowFixture f(networkSettings(printer, "qrtext=" + text.toUtf8()
                                                     + "\nqrcaption=扫码付款\nnumber=1\n"));
        f.desktop.answers = {false, false};
        f.open();
        addCoffee(f);
        print(f);
        addCoffee(f);
        print(f);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QVERIFY(printer.waitForPrinted("\x1d\x56\x42", std::chrono::seconds(10)));

        const QList<QImage> pictures = rasterPictures(printer.printed());
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(scanned(pictures.first(), m_files.path()), text);
        QVERIFY(pictures.first().width() <= 576);

        Journal journal(f.window->journalPath());
        QCOMPARE(journal.lastReceiptNumber(), std::optional<qint64>(2));
        const QString second = journal.receipt(2)->record.printedText;
        QVERIFY2(second.contains(u"小票号:000002\n"_s), qPrintable(second));
        QVERIFY(journal.receipt(1)->record.printedText.contains(u"小票号:000001\n"_s));
        QStringEncoder gbk("GBK");
        QVERIFY(printer.printed().contains(QByteArray(gbk.encode(u"小票号:000002"_s))));
        QVERIFY(printer.printed().contains(QByteArray(gbk.encode(u"扫码付款"_s))));
    }

    // The drawn page carries the same code, which scans back from the PDF CUPS spooled, and
    // the number the journal gave the receipt.
    void qrCodeOnThePdfPage()
    {
        if (const QString reason = unavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        const QString queue = QPrinterInfo::defaultPrinter().printerName();
        const QString text = u"https://example.com/r/"_s + m_marker;
        WindowFixture f("[sp]\n0=咖啡|12\n[print]\nqk=0\nhk=0\nqkg=2\n[user]\ndw=店"
                        + m_marker.toUtf8() + "\n[receipt]\nqrtext=" + text.toUtf8()
                        + "\nnumber=1\n");
        f.desktop.answers = {false};
        f.open();
        const QSet<int> before = jobIds(queue, u"all"_s);
        addCoffee(f);
        print(f);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));

        SpooledJob job;
        QString error;
        QVERIFY2(findJob(jobIds(queue, u"all"_s) - before, u"店"_s + m_marker, &job, &error) > 0,
                 qPrintable(error));
        QCOMPARE(scannedPdf(job.path, m_files.path()), text);
        Journal journal(f.window->journalPath());
        const qint64 number = journal.lastReceiptNumber().value_or(0);
        const QString numberText = QString::number(number).rightJustified(6, u'0');
        QVERIFY(std::any_of(job.words.cbegin(), job.words.cend(),
                            [&](const Word &w) { return w.text.endsWith(numberText); }));
    }

    // A picture the shop relies on that cannot be read stops the print: nothing goes to the
    // printer and nothing is recorded.
    void unusablePicturePrintsNothing_data()
    {
        QTest::addColumn<QByteArray>("receipt");
        QTest::addColumn<QByteArray>("escpos");
        QTest::addColumn<QString>("named"); // in the message
        QTest::addRow("missing logo") << QByteArray("logo=/nonexistent/logo.png\n") << QByteArray()
                                      << u"/nonexistent/logo.png"_s;
        QTest::addRow("missing code picture") << QByteArray("qrimage=/nonexistent/code.jpg\n")
                                              << QByteArray() << u"/nonexistent/code.jpg"_s;
        QTest::addRow("logo that is no picture")
            << QByteArray("logo=@NOTAPICTURE@\n") << QByteArray() << u"notapicture.png"_s;
        // 1,400 bytes make a code of 157 modules: too fine to scan on 58 mm paper.
        QTest::addRow("code too fine for 58 mm")
            << "qrtext=" + QByteArray(1400, 'A') + "\n"
            << QByteArray("cols=32\n") << u"The QR code cannot be printed"_s;
    }
    void unusablePicturePrintsNothing()
    {
        QFETCH(QByteArray, receipt);
        QFETCH(QByteArray, escpos);
        QFETCH(QString, named);
        QFile junk(file(u"notapicture.png"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("this is text, not a PNG");
        junk.close();
        receipt.replace("@NOTAPICTURE@", junk.fileName().toUtf8());

        TwoWayPrinter printer;
        WindowFixture f(networkSettings(printer, receipt, escpos));
        f.open();
        addCoffee(f);
        print(f);
        QCOMPARE(f.desktop.errors.size(), 1);
        QVERIFY2(f.desktop.errors.first().contains(named), qPrintable(f.desktop.errors.first()));
        QVERIFY(f.desktop.errors.first().endsWith(u"Nothing was printed."_s));
        QCOMPARE(printer.connections(), 0);
        QVERIFY(printer.printed().isEmpty());
        QVERIFY(f.desktop.asked.isEmpty()); // no 是否清除数据？: the goods stay
        if (QFile::exists(f.window->journalPath()))
            QCOMPARE(Journal(f.window->journalPath()).lastReceiptNumber(), std::nullopt);
    }

    // A reprint gives the paper the receipt had, though the shop changed its logo since.
    void reprintKeepsTheLogoItPrinted()
    {
        const QString logo = file(u"logo.png"_s);
        QVERIFY(logoPicture(64, false).save(logo));
        TwoWayPrinter printer;
        WindowFixture f(networkSettings(printer, "logo=" + logo.toUtf8() + "\n"));
        f.desktop.answers = {false};
        f.open();
        addCoffee(f);
        print(f);
        QVERIFY(printer.waitForPrinted("\x1d\x56\x42", std::chrono::seconds(10)));
        const QList<QImage> first = rasterPictures(printer.printed());
        QCOMPARE(first.size(), 1);

        QVERIFY(logoPicture(64, true).save(logo)); // a new logo, same file
        const qsizetype printedBefore = printer.printed().size();
        f.child<QAction>("ActionReprintLast")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QVERIFY(printer.waitForPrintedSize(printedBefore + 100, std::chrono::seconds(10)));
        QTRY_COMPARE(printer.printed().count("\x1d\x56\x42"), 2);
        const QList<QImage> again = rasterPictures(printer.printed().mid(printedBefore));
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().convertToFormat(QImage::Format_RGB32),
                 first.first().convertToFormat(QImage::Format_RGB32));

        // The next receipt has the new one.
        addCoffee(f);
        f.desktop.answers = {false};
        const qsizetype reprinted = printer.printed().size();
        print(f);
        QTRY_COMPARE(printer.printed().count("\x1d\x56\x42"), 3);
        const QList<QImage> next = rasterPictures(printer.printed().mid(reprinted));
        QCOMPARE(next.size(), 1);
        QVERIFY(next.first().convertToFormat(QImage::Format_RGB32)
                != first.first().convertToFormat(QImage::Format_RGB32));
    }

    // A reprint whose picture the journal lost prints nothing rather than a receipt without it.
    void reprintWithoutItsPicturePrintsNothing()
    {
        const QString logo = file(u"lost-logo.png"_s);
        QVERIFY(logoPicture(32, false).save(logo));
        TwoWayPrinter printer;
        WindowFixture f(networkSettings(printer, "logo=" + logo.toUtf8() + "\n"));
        f.desktop.answers = {false};
        f.open();
        addCoffee(f);
        print(f);
        QVERIFY(printer.waitForPrinted("\x1d\x56\x42", std::chrono::seconds(10)));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"lose"_s);
            db.setDatabaseName(f.window->journalPath());
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(u"DELETE FROM pictures"_s, db).isActive());
            db.close();
        }
        QSqlDatabase::removeDatabase(u"lose"_s);
        const qsizetype printed = printer.printed().size();
        f.child<QAction>("ActionReprintLast")->trigger();
        QCOMPARE(f.desktop.errors.size(), 1);
        QVERIFY2(f.desktop.errors.first().contains(u"missing from the receipt journal"_s),
                 qPrintable(f.desktop.errors.first()));
        QCOMPARE(printer.printed().size(), printed);
        QVERIFY(Journal(f.window->journalPath()).reprints(1).isEmpty());
    }

    // The dialog's preview shows the number the next receipt will get, as the print preview
    // does: after two receipts, 000003.
    void dialogPreviewShowsTheNextNumber()
    {
        TwoWayPrinter printer;
        WindowFixture f(networkSettings(printer, "number=1\n"));
        f.desktop.answers = {false, false};
        f.open();
        addCoffee(f);
        print(f);
        print(f);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = dialog->property("previewLines").toStringList();
            dialog->reject();
        });
        f.child<QAction>("ActionReceiptContent")->trigger();
        QVERIFY2(shown.contains(u"  小票号:000003"_s), qPrintable(shown.join(u'\n')));
    }

    // The owner sets the merchant phone and closing words and the bank's form of the capitals
    // in the dialog: the window's read-only boxes show the words at once and at the next start,
    // and the receipt carries them.
    void dialogSetsTheShopsWords()
    {
        TwoWayPrinter printer;
        WindowFixture f(networkSettings(printer, "").replace("[print]\n", "[print]\ndh=111\n"));
        f.desktop.answers = {false};
        f.open();
        QCOMPARE(f.phoneEdit()->text(), u"111"_s);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            auto *phone = dialog->findChild<QLineEdit *>(u"phoneField"_s);
            QCOMPARE(phone->text(), u"111"_s);
            phone->setText(u"0871-6543210"_s);
            dialog->findChild<QLineEdit *>(u"closingField"_s)->setText(u"欢迎再来"_s);
            dialog->findChild<QCheckBox *>(u"bankCapitalsBox"_s)->setChecked(true);
            const QStringList lines = dialog->property("previewLines").toStringList();
            QVERIFY(lines.contains(u"  电话:0871-6543210"_s));
            dialog->accept();
        });
        f.child<QAction>("ActionReceiptContent")->trigger();
        QVERIFY(seen);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.phoneEdit()->text(), u"0871-6543210"_s);
        QCOMPARE(f.closingWordsEdit()->text(), u"欢迎再来"_s);
        QVERIFY(f.phoneEdit()->isReadOnly() && f.closingWordsEdit()->isReadOnly());

        QApplication::setActiveWindow(f.window.get()); // back from the dialog
        addGoodsLine(f, u"咖啡"_s, u"12.02"_s, u"2"_s);
        QCOMPARE(f.totalEdit()->text(), u"24.04"_s);
        print(f);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QVERIFY(printer.waitForPrinted("\x1d\x56\x42", std::chrono::seconds(10)));
        QStringEncoder gbk("GBK");
        for (const QString &line :
             {u"电话:0871-6543210"_s, u"欢迎再来"_s, u"合计大写:贰拾肆元零肆分\n"_s})
            QVERIFY2(printer.printed().contains(QByteArray(gbk.encode(line))), qPrintable(line));

        f.window.reset();
        f.open();
        QCOMPARE(f.phoneEdit()->text(), u"0871-6543210"_s);
        QCOMPARE(f.closingWordsEdit()->text(), u"欢迎再来"_s);
    }

    // The dialog shows the receipt as it would print, follows the fields, and keeps what the
    // user chose in the settings file.
    void dialogPreviewsAndKeeps()
    {
        const QString logo = file(u"dialog-logo.png"_s);
        QVERIFY(logoPicture(48, true).save(logo));
        WindowFixture f("[sp]\n0=咖啡|12\n");
        f.open();
        bool seen = false;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            // A failed check leaves the lambda: the dialog must close all the same.
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            // logo, code text, code picture, caption, phone, closing words
            QCOMPARE(fields.size(), 6);
            const auto lines = [dialog] { return dialog->property("previewLines").toStringList(); };
            const QString picture(QChar::ObjectReplacementCharacter);
            QVERIFY(!lines().isEmpty());
            QVERIFY(!lines().contains(picture));
            fields[0]->setText(logo);
            fields[1]->setText(u"https://example.com/"_s);
            fields[3]->setText(u"扫码付款"_s);
            dialog->findChild<QCheckBox *>()->setChecked(true); // redraws at once
            QCOMPARE(lines().count(picture), 2);
            const auto hasLine = [&](const QString &text) {
                const QStringList shown = lines();
                return std::any_of(shown.cbegin(), shown.cend(),
                                   [&](const QString &line) { return line.trimmed() == text; });
            };
            QVERIFY(hasLine(u"小票号:000001"_s));
            QVERIFY(hasLine(u"扫码付款"_s));
            // A picture that cannot be read is said in place of the preview.
            fields[0]->setText(u"/nonexistent/logo.png"_s);
            QMetaObject::invokeMethod(dialog, "updatePreview");
            QVERIFY(dialog->property("previewProblem").toString().contains(u"/nonexistent"_s));
            fields[0]->setText(logo);
            dialog->accept();
        });
        timer.start(0);
        f.child<QAction>("ActionReceiptContent")->trigger();
        QVERIFY(seen);
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        const QByteArray ini = f.iniBytes();
        QVERIFY2(ini.contains("[receipt]\nlogo=" + logo.toUtf8()
                              + "\nqrtext=https://example.com/\nqrimage=\nqrcaption=扫码付款\n"
                                "number=1\n"),
                 ini.constData());
    }
};

QTEST_MAIN(TestReceiptContent)
#include "tst_receiptcontent.moc"
