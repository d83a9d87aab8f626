#include "common/ZbarRead.h"
#include "base/Error.h"
#include "settings/FontMapping.h"
#include "printing/Printer.h"
#include "receipt/QrCode.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A receipt with a payment code drawn as the job to a driver queue: the PDF's page, rendered as
// a printer would at 200 dpi, scans back to the code's text, at the size the receipt printer
// gives it.

using namespace Qt::StringLiterals;

namespace {

const QString CodeHash = QString(64, u'c');

} // namespace

class TestPicturePage : public QObject
{
    Q_OBJECT

private:
    QString m_queue;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull())
            QSKIP("No default CUPS printer: run through scripts/test, which starts CUPS with a "
                  "cups-pdf queue as the default printer.");
        m_queue = printer.printerName();
        for (const QString &tool : {u"pdftoppm"_s, u"zbarimg"_s})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool));
        QVERIFY(m_dir.isValid());
    }

    void codeOnThePageScans_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("payload");
        QTest::addRow("80 mm roll") << 48 << u"https://pay.example.cn/q/8f3a2c?amount=63.00"_s;
        QTest::addRow("58 mm roll") << 32 << u"扫码付款 63.00 元"_s;
    }
    void codeOnThePageScans()
    {
        QFETCH(int, columns);
        QFETCH(QString, payload);
        EscPosOptions roll;
        roll.columns = columns;
        const int paperDots = PaperDots(roll);
        FontRecord font;
        font.name = u"WenQuanYi Zen Hei Mono"_s;
        font.setSize(10);
        const QImage code = QrCodeImage(payload);
        const QString text
            = u"店\n咖啡 12.00\n"_s + PictureLine({PictureRole::Code, CodeHash}) + u"谢谢惠顾\n"_s;
        const DrawnJob job = DrawJob(m_queue, text, font, {{CodeHash, code}}, roll);

        const QString pdf = m_dir.filePath(u"job.pdf"_s);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(job.pdf) == job.pdf.size());
        file.close();
        QProcess render;
        render.start(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s,
                                     u"-singlefile"_s, pdf, m_dir.filePath(u"page"_s)});
        QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
        const QString png = m_dir.filePath(u"page.png"_s);
        QString error;
        QCOMPARE(ZbarRead::ReadFile(png, &error), payload);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // The code is as wide beside the text as on the roll: its share of the paper's dots is
        // its share of the width of the roll's columns of text, in the print font.
        const QImage page(png);
        QVERIFY(!page.isNull());
        const std::unique_ptr<QPrinter> printer = PrinterFor(m_queue);
        const QRectF printable = printer->pageLayout().paintRectPixels(200);
        // The font as the job draws it: on a PDF at the printer's resolution.
        QBuffer scratch;
        scratch.open(QIODevice::WriteOnly);
        QPdfWriter sheet(&scratch);
        sheet.setResolution(printer->resolution());
        QPainter measure(&sheet);
        measure.setFont(ToQFont(font));
        const double receiptWidth = std::min(
            printable.width(), measure.fontMetrics().horizontalAdvance(QString(columns, u'0'))
                                   * 200.0 / printer->resolution());
        measure.end();
        const QImage printed = PrintedPicture(code, PictureRole::Code, paperDots);
        const int factor = printed.width() / code.width();
        const double expected = double(printed.width() - 8 * factor) / paperDots * receiptWidth;
        // The widest dark run of a row below the text: the code's modules, finder to finder.
        int widest = 0;
        for (int y = page.height() / 8; y < page.height(); ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            if (first >= 0 && last - first + 1 < page.width() / 1.05)
                widest = std::max(widest, last - first + 1);
        }
        QVERIFY2(std::abs(widest - expected) <= 3,
                 qPrintable(u"%1 pixels, %2 expected"_s.arg(widest).arg(expected)));
    }

    void missingPictureDrawsNothing()
    {
        const QString text = u"店\n"_s + PictureLine({PictureRole::Logo, CodeHash});
        try {
            DrawJob(m_queue, text, FontRecord{});
            QFAIL("drawn without its picture");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"A picture of the receipt is missing."_s);
        }
    }
};

QTEST_MAIN(TestPicturePage)
#include "tst_picture_page.moc"
