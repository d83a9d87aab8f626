#include "common/CupsJobs.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "common/SendText.h"
#include "printing/Printer.h"
#include "receipt/Receipt.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace CupsJobs;

// Prints a receipt through the program's own print path to the default CUPS printer (a
// cups-pdf queue under scripts/test), then reads the spooled job back with pdftotext and
// checks every text line: its content, its byte column and its line on paper.

namespace {

constexpr int JobTimeoutMs = 120000;

// The printed lines expected on paper, "<line>: <text>", with "{pid}" standing for the
// merchant name's marker. Lines that show nothing (blank units, space lines) are absent.
QStringList expectedPaper(const QString &pid)
{
    QFile file(QStringLiteral(XP_FIXTURES "/receipt/printed_receipt.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line.replace(u"{pid}"_s, pid);
    return lines;
}

ReceiptInput sampleReceipt(const QString &merchant)
{
    ReceiptInput in;
    in.margins.leadingSpaces = u"2"_s;
    in.margins.blankBefore = u"1"_s;
    in.margins.blankAfter = u"2"_s;
    in.merchantName = merchant;
    in.date = QDate(2013, 7, 24);
    in.operatorName = u"张三"_s;
    in.lines[0] = {u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
    in.lines[1] = {u"特浓意式咖啡双份加奶泡糖"_s, u"36.00"_s, u"1.00"_s, u"36.00"_s}; // 24 bytes
    in.lines[3] = {u"Cola可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s};
    in.total = u"63.00"_s;
    in.address = u"人民路1号"_s;
    in.phone = u"0871-1234567"_s;
    in.closing = u"谢谢惠顾，欢迎再来！"_s;
    return in;
}

} // namespace

class TestReceiptPrintCups : public QObject
{
    Q_OBJECT

private:
    QString m_queue;
    FontRecord m_font;

    static constexpr double RollWidthPt = 226.77; // 80 mm

    static bool runTool(const QString &tool, const QStringList &args)
    {
        bool ok = false;
        run(tool, args, &ok);
        return ok;
    }
    void restoreQueue()
    {
        runTool(u"cupsenable"_s, {m_queue});
        runTool(u"cupsaccept"_s, {m_queue});
    }
    // The cups-pdf PPD with an 80 x 200 mm roll as its only default paper.
    static bool writeRollPpd(const QString &path)
    {
        QFile in(u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromLatin1(in.readAll());
        const QString size = u"226.77 566.93"_s;
        for (const char *key : {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"}) {
            const QString name = QString::fromLatin1(key);
            const QRegularExpression defaultLine(u"^\\*Default"_s + name + u": .*$"_s,
                                                 QRegularExpression::MultilineOption);
            if (!text.contains(defaultLine))
                return false;
            QString entry;
            if (name == u"PageSize" || name == u"PageRegion")
                entry = u"*%1 Roll80/80 x 200 mm: \"<</PageSize[%2]/ImagingBBox null>>"
                        u"setpagedevice\""_s.arg(name, size);
            else if (name == u"ImageableArea")
                entry = u"*ImageableArea Roll80/80 x 200 mm: \"0 0 %1\""_s.arg(size);
            else
                entry = u"*PaperDimension Roll80/80 x 200 mm: \"%1\""_s.arg(size);
            text.replace(defaultLine, u"*Default"_s + name + u": Roll80\n"_s + entry);
        }
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(text.toLatin1()) > 0;
    }

private slots:
    void initTestCase()
    {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull())
            QSKIP("No default CUPS printer: run through scripts/test, which starts CUPS with a "
                  "cups-pdf queue as the default printer.");
        m_queue = printer.printerName();
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
            || QStandardPaths::findExecutable(u"lpstat"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) and lpstat (cups-client) are needed.");
        // A font whose Chinese characters are exactly two ASCII widths, so that byte
        // columns line up on paper as they do on a receipt printer.
        m_font.name = u"WenQuanYi Zen Hei Mono"_s;
        m_font.setSize(10);
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void printedReceiptReadsBack()
    {
        // The merchant line tells this job from any other on the queue.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString merchant = u"星光咖啡馆"_s + pid;
        const ReceiptInput input = sampleReceipt(merchant);
        const QString receipt = ComposeReceipt(input);

        const QSet<int> before = jobIds(m_queue, u"all"_s);
        PrintText(receipt, m_font);
        QSet<int> added = jobIds(m_queue, u"all"_s) - before;
        QVERIFY2(!added.isEmpty(), "no job reached the queue");

        QTRY_VERIFY_WITH_TIMEOUT(jobIds(m_queue, u"completed"_s).contains(added), JobTimeoutMs);

        SpooledJob job;
        QString error;
        QVERIFY2(findJob(added, merchant, &job, &error) >= 0, qPrintable(error));
        QVERIFY2(job.id != 0, "the receipt's job was not found");
        QCOMPARE(job.pages, 1);
        QCOMPARE(job.title, QString()); // no document title

        // The origin is the page's printable area; a column is one ASCII width, measured on
        // the rule line of 42 asterisks; the font must print at its point size.
        QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        const QRectF area = printer.pageLayout().paintRect(QPageLayout::Point);
        const auto rule = std::find_if(job.words.cbegin(), job.words.cend(),
                                       [](const Word &w) { return w.text == QString(42, u'*'); });
        QVERIFY(rule != job.words.cend());
        const double pitch = (rule->right - rule->x) / 42;
        QVERIFY2(
            std::abs(pitch - m_font.size() / 2.0) < 0.05 * m_font.size(),
            qPrintable(u"column width %1 pt for a %2 pt font"_s.arg(pitch).arg(m_font.size())));

        const QList<QList<Word>> lines = linesOf(job);

        // Line pitch from the first to the last printed line of the expected paper.
        const QStringList expected = expectedPaper(pid);
        QVERIFY2(!expected.isEmpty(), "fixture printed_receipt.txt missing");
        QVERIFY(lines.size() >= 2);
        const int firstSlot = expected.first().section(u':', 0, 0).toInt();
        const int lastSlot = expected.last().section(u':', 0, 0).toInt();
        const double advance
            = (lines.last().first().y - lines.first().first().y) / (lastSlot - firstSlot);

        QStringList actual;
        for (const QList<Word> &line : std::as_const(lines)) {
            const double position = (line.first().y - area.top()) / advance;
            const int slot = qRound(position);
            QVERIFY2(std::abs(position - slot) < 0.35,
                     qPrintable(u"line at %1 pt is between lines"_s.arg(line.first().y)));
            actual << u"%1: %2"_s.arg(slot).arg(lineText(line, area.left(), pitch));
        }
        QCOMPARE(actual, expected);
    }

    // The print command checks the queue first: a stopped queue or one that takes no jobs
    // prints nothing and says why.
    void notReadyPrintsNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reasons");
        QTest::addRow("disabled") << u"cupsdisable"_s << u"paused"_s;
        QTest::addRow("rejecting") << u"cupsreject"_s << u"not accepting jobs"_s;
    }
    void notReadyPrintsNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, reasons);
        const auto restore = qScopeGuard([this] { restoreQueue(); });
        QVERIFY(runTool(command, {m_queue}));
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        try {
            SendText::ToDefaultQueue(ComposeReceipt(sampleReceipt(u"店"_s)), m_font);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"The printer \"%1\" is not ready: %2"_s.arg(m_queue, reasons));
        }
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
    }

    // Qt does not say whether CUPS took its job: a queue that stops taking jobs after the check
    // must not count as printed.
    void jobRefusedAfterTheCheck()
    {
        const auto restore = qScopeGuard([this] { restoreQueue(); });
        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        CupsQueue::CheckReady(queue);
        QVERIFY(!queue.raw);
        QVERIFY(runTool(u"cupsreject"_s, {m_queue}));
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        const QString prefix = u"The printer \"%1\" did not accept the job: "_s.arg(m_queue);
        try {
            SendText::ToQueue(queue, ComposeReceipt(sampleReceipt(u"店"_s)), m_font);
            QFAIL("no error");
        } catch (const XpError &e) {
            QVERIFY2(e.message().startsWith(prefix) && e.message().size() > prefix.size(),
                     qPrintable(e.message()));
        }
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
    }

    // A driver queue whose paper is an 80 mm roll: the receipt stays inside the printable
    // width, wrapping there as the text channel wraps at the right edge.
    void narrowRollPaper()
    {
        const QString roll = u"xiaopiao-roll-%1"_s.arg(QCoreApplication::applicationPid());
        QTemporaryDir dir;
        const QString ppd = dir.filePath(u"roll.ppd"_s);
        QVERIFY2(writeRollPpd(ppd), "cannot make a roll-paper PPD from the cups-pdf one");
        QVERIFY(runTool(u"lpadmin"_s,
                        {u"-p"_s, roll, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s, u"-P"_s, ppd}));
        const auto remove = qScopeGuard([&] { runTool(u"lpadmin"_s, {u"-x"_s, roll}); });

        const QString marker = u"卷纸%1"_s.arg(QCoreApplication::applicationPid());
        const CupsQueueFacts queue{roll, false, false, true, u"none"_s};
        FontRecord font = m_font;
        font.setSize(12);
        const SentJob printed
            = SendText::ToQueue(queue, ComposeReceipt(sampleReceipt(marker)), font);
        QTRY_VERIFY_WITH_TIMEOUT(jobIds(roll, u"completed"_s).contains(printed.jobId),
                                 JobTimeoutMs);
        SpooledJob job;
        QString error;
        QVERIFY2(findJob({printed.jobId}, marker, &job, &error) > 0, qPrintable(error));
        QVERIFY2(std::abs(job.pageWidth - RollWidthPt) < 1,
                 qPrintable(QString::number(job.pageWidth)));
        double widest = 0;
        for (const Word &w : std::as_const(job.words))
            widest = std::max(widest, w.right);
        QVERIFY2(widest <= job.pageWidth, qPrintable(u"a word ends at %1 pt"_s.arg(widest)));
        // The 42 stars of a rule do not fit 80 mm at 12 pt: the rule wraps.
        const QString stars(42, u'*');
        QVERIFY(std::none_of(job.words.cbegin(), job.words.cend(),
                             [&](const Word &w) { return w.text == stars; }));
    }

    void badTotalPrintsNothing()
    {
        ReceiptInput input = sampleReceipt(u"星光咖啡馆"_s);
        input.total.clear();
        const QSet<int> before = jobIds(m_queue, u"all"_s);
        try {
            PrintText(ComposeReceipt(input), m_font);
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"'' is not a valid floating point value"_s);
        }
        QCOMPARE(jobIds(m_queue, u"all"_s), before);
    }
};

QTEST_MAIN(TestReceiptPrintCups)
#include "tst_receipt_print_cups.moc"
