#pragma once

// Reading printed receipts back from the CUPS queue: CUPS keeps each job's spooled file
// (/var/spool/cups/d<id>-001, the PDF the program sent; XP_CUPS_SPOOL names another spool
// folder, that of a scheduler with its own RequestRoot), and pdftotext -bbox gives its words
// with their positions, so a test can rebuild the printed lines and their byte columns.

#include "base/CodePage.h"

#include <QFile>
#include <QList>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace CupsJobs {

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
    QString path;
};

inline QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(30000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Why printing cannot be checked here, or an empty text when it can.
inline QString unavailableReason()
{
    if (QPrinterInfo::defaultPrinter().isNull())
        return QStringLiteral("No default CUPS printer: run through scripts/test, which starts "
                              "CUPS with a cups-pdf queue as the default printer.");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty())
        return QStringLiteral("pdftotext (poppler-utils) and lpstat (cups-client) are needed.");
    return QString();
}

// Ids of the queue's jobs; `which` is "all" or "completed".
inline QSet<int> jobIds(const QString &queue, const QString &which)
{
    QSet<int> ids;
    const QString out
        = run(QStringLiteral("lpstat"), {QStringLiteral("-W"), which, QStringLiteral("-o"), queue});
    const QRegularExpression line(u'^' + QRegularExpression::escape(queue)
                                      + QStringLiteral("-(\\d+)\\s"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();)
        ids.insert(it.next().captured(1).toInt());
    return ids;
}

inline bool readJob(int id, SpooledJob *job, QString *error)
{
    const QString spool = qEnvironmentVariable("XP_CUPS_SPOOL", QStringLiteral("/var/spool/cups"));
    const QString path = spool + QStringLiteral("/d%1-001").arg(id, 5, 10, QChar(u'0'));
    if (!QFile::exists(path) || !QFile(path).open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: CUPS must keep job files (PreserveJobFiles Yes) "
                                "and the test must be allowed to read the spool")
                     .arg(path);
        return false;
    }
    bool ok = false;
    const QString xml = run(QStringLiteral("pdftotext"),
                            {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &ok);
    if (!ok) {
        *error = QStringLiteral("pdftotext failed on ") + path;
        return false;
    }
    job->id = id;
    job->path = path;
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
        *error = QStringLiteral("pdftotext output: ") + reader.errorString();
        return false;
    }
    return true;
}

// The job among `ids` that printed a word equal to `marker`; 0 when none did. Fails (returns
// -1) when a job cannot be read or two jobs carry the marker.
inline int findJob(const QSet<int> &ids, const QString &marker, SpooledJob *found, QString *error)
{
    int result = 0;
    for (int id : ids) {
        SpooledJob candidate;
        if (!readJob(id, &candidate, error))
            return -1;
        const bool ours = std::any_of(candidate.words.cbegin(), candidate.words.cend(),
                                      [&](const Word &w) { return w.text == marker; });
        if (!ours)
            continue;
        if (result != 0) {
            *error = QStringLiteral("two jobs for one receipt");
            return -1;
        }
        result = id;
        *found = candidate;
    }
    return result;
}

// Words grouped by printed line, top to bottom, each line left to right.
inline QList<QList<Word>> linesOf(const SpooledJob &job)
{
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
    return lines;
}

// The width of one byte column, measured on the rule line of 42 asterisks; 0 when absent.
inline double columnPitch(const SpooledJob &job)
{
    const auto rule = std::find_if(job.words.cbegin(), job.words.cend(),
                                   [](const Word &w) { return w.text == QString(42, u'*'); });
    return rule == job.words.cend() ? 0 : (rule->right - rule->x) / 42;
}

// A printed line as text: each word at its byte column from the printable area's left edge.
inline QString lineText(const QList<Word> &line, double left, double pitch)
{
    QString text;
    for (const Word &w : line) {
        const int column = qRound((w.x - left) / pitch);
        while (CodePage::AnsiLength(text) < column)
            text += u' ';
        text += w.text;
    }
    return text;
}

// The printable area of the default printer's page, in points.
inline QRectF printableArea()
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    return printer.pageLayout().paintRect(QPageLayout::Point);
}

// Every printed line of a job as text, top to bottom.
inline QStringList printedLines(const SpooledJob &job)
{
    const double pitch = columnPitch(job);
    const double left = printableArea().left();
    QStringList lines;
    for (const QList<Word> &line : linesOf(job))
        lines << lineText(line, left, pitch);
    return lines;
}

} // namespace CupsJobs
