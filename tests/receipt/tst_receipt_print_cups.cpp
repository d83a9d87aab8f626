#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Printer.h"
#include "receipt/Receipt.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Prints a receipt through the program's own print path to the default CUPS printer (a
// cups-pdf queue under scripts/test), then reads the spooled job back with pdftotext and
// checks every text line: its content, its byte column and its line on paper.

namespace {

constexpr int JobTimeoutMs = 120000; // cups-pdf runs Ghostscript; slow on a loaded machine

struct Word
{
    double x = 0;
    double y = 0;
    double right = 0;
    QString text;
};

struct SpooledJob
{
    int id = 0;
    QList<Word> words;
    int pages = 0;
    QString title;
};

QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(30000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Ids of the queue's jobs; `which` is "all" or "completed".
QSet<int> jobIds(const QString &queue, const QString &which)
{
    QSet<int> ids;
    const QString out = run(u"lpstat"_s, {u"-W"_s, which, u"-o"_s, queue});
    const QRegularExpression line(u"^"_s + QRegularExpression::escape(queue) + u"-(\\d+)\\s"_s,
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();)
        ids.insert(it.next().captured(1).toInt());
    return ids;
}

bool readJob(int id, SpooledJob *job, QString *error)
{
    const QString path = u"/var/spool/cups/d%1-001"_s.arg(id, 5, 10, QChar(u'0'));
    if (!QFile::exists(path) || !QFile(path).open(QIODevice::ReadOnly)) {
        *error = u"cannot read %1: CUPS must keep job files (PreserveJobFiles Yes) and the "
                 "test must be allowed to read the spool"_s.arg(path);
        return false;
    }
    bool ok = false;
    const QString xml = run(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s}, &ok);
    if (!ok) {
        *error = u"pdftotext failed on "_s + path;
        return false;
    }
    job->id = id;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"title") {
            job->title = reader.readElementText();
        } else if (reader.name() == u"page") {
            ++job->pages;
        } else if (reader.name() == u"word") {
            const auto attrs = reader.attributes();
            Word w;
            w.x = attrs.value(QStringLiteral("xMin")).toDouble();
            w.y = attrs.value(QStringLiteral("yMin")).toDouble();
            w.right = attrs.value(QStringLiteral("xMax")).toDouble();
            w.text = reader.readElementText();
            job->words << w;
        }
    }
    if (reader.hasError()) {
        *error = u"pdftotext output: "_s + reader.errorString();
        return false;
    }
    return true;
}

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
    in.leadingSpaces = u"2"_s;
    in.blankBefore = u"1"_s;
    in.blankAfter = u"2"_s;
    in.merchantName = merchant;
    in.date = QDate(2013, 7, 24);
    in.operatorName = u"张三"_s;
    in.rows[0] = {u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
    in.rows[1] = {u"特浓意式咖啡双份加奶泡糖"_s, u"36.00"_s, u"1.00"_s, u"36.00"_s}; // 24 bytes
    in.rows[3] = {u"Cola可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s};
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
        for (int id : std::as_const(added)) {
            SpooledJob candidate;
            QString error;
            QVERIFY2(readJob(id, &candidate, &error), qPrintable(error));
            const bool ours = std::any_of(candidate.words.cbegin(), candidate.words.cend(),
                                          [&](const Word &w) { return w.text == merchant; });
            if (ours) {
                QVERIFY2(job.id == 0, "two jobs for one receipt");
                job = candidate;
            }
        }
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

        // Words on one line share their top; gather them by line, top to bottom.
        QList<Word> words = job.words;
        std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
            return std::abs(a.y - b.y) > 0.5 ? a.y < b.y : a.x < b.x;
        });
        QList<QList<Word>> lines;
        for (const Word &w : std::as_const(words)) {
            if (lines.isEmpty() || std::abs(lines.last().first().y - w.y) > 0.5)
                lines.append(QList<Word>());
            lines.last().append(w);
        }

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
            QString text;
            for (const Word &w : line) {
                const int column = qRound((w.x - area.left()) / pitch);
                while (CodePage::AnsiLength(text) < column)
                    text += u' ';
                text += w.text;
            }
            actual << u"%1: %2"_s.arg(slot).arg(text);
        }
        QCOMPARE(actual, expected);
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
