#include "Printer.h"

#include "FontMapping.h"

#include "base/Error.h"

#include "receipt/TextChannel.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace {

// The messages this file shows, translated in the context "Printer".
constexpr const char *CannotStart
    = QT_TRANSLATE_NOOP("Printer", "The print job could not be started on the printer \"%1\"");
constexpr const char *NoSuchPrinter = QT_TRANSLATE_NOOP("Printer", "no such printer");

QString translated(const char *source)
{
    return QCoreApplication::translate("Printer", source);
}

// The printer's page in device units; text is placed by the top of its line.
class PainterCanvas final : public Canvas
{
public:
    PainterCanvas(QPrinter &printer, QPainter &painter)
        : m_printer(printer)
        , m_painter(painter)
        , m_metrics(painter.fontMetrics())
    {}

    int pageWidth() const override { return m_printer.width(); }
    int pageHeight() const override { return m_printer.height(); }
    int textWidth(const QString &text) const override { return m_metrics.horizontalAdvance(text); }
    int textHeight(const QString &) const override { return m_metrics.height(); }
    int fullHeight() const override { return m_metrics.height(); }
    void drawText(int x, int y, const QString &text) override
    {
        m_painter.drawText(x, y + m_metrics.ascent(), text);
    }
    void newPage() override { m_printer.newPage(); }

private:
    QPrinter &m_printer;
    QPainter &m_painter;
    QFontMetrics m_metrics;
};

// Ends the painter on every way out, which closes the job and hands it to the print system.
class JobCloser
{
public:
    explicit JobCloser(QPainter &painter)
        : m_painter(painter)
    {}
    ~JobCloser()
    {
        if (m_painter.isActive())
            m_painter.end();
    }
    JobCloser(const JobCloser &) = delete;
    JobCloser &operator=(const JobCloser &) = delete;

private:
    QPainter &m_painter;
};

// QPrinter starts on A4 whatever the queue says; a receipt goes on the queue's own paper (a
// roll of 80 mm, a Letter sheet), so that it wraps at that paper's printable width.
void useDefaultPaper(QPrinter &printer, const QPrinterInfo &target)
{
    const QPageSize paper = target.defaultPageSize();
    if (paper.isValid())
        printer.setPageSize(paper);
}

} // namespace

void DrawText(QPrinter &printer, const QString &text, const FontRecord &font)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw XpError(translated(CannotStart).arg(printer.printerName()));
    }
    JobCloser closer(painter);

    // Set on the painter, the point size is resolved against the printer's resolution.
    painter.setFont(ToQFont(font));
    painter.setPen(ToQColor(font.colour));

    PainterCanvas canvas(printer, painter);
    TextChannel channel(canvas);
    channel.write(text);
    channel.flush();
}

void PrintText(const QString &text, const FontRecord &font)
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        throw XpError(NoDefaultPrinterMessage());
    DrawText(*PrinterFor(target.printerName()), text, font);
}

std::unique_ptr<QPrinter> PrinterFor(const QString &queue)
{
    const QPrinterInfo target = QPrinterInfo::printerInfo(queue);
    if (target.isNull())
        throw XpError(CupsQueue::JobRefusedText(queue, translated(NoSuchPrinter)));
    auto printer = std::make_unique<QPrinter>(target, QPrinter::HighResolution);
    useDefaultPaper(*printer, target);
    return printer;
}

PrintedJob PrintOnQueue(const CupsQueueFacts &queue, const QString &text, const FontRecord &font,
                        const EscPosOptions &escpos, const QString &title)
{
    PrintedJob job{queue.name, 0, queue.raw};
    if (queue.raw) {
        EscPosOptions options = escpos;
        options.bold = font.bold;
        options.underline = font.underline;
        job.jobId = CupsQueue::SendRawJob(queue.name, EncodeEscPos(text, options), title);
        return job;
    }

    const int before = CupsQueue::NewestJobId(queue.name);
    DrawText(*PrinterFor(queue.name), text, font);
    // Qt hands the job to CUPS when the painter ends and drops CUPS's answer: the job counts as
    // printed only when CUPS now holds a newer job of ours on that queue.
    const QString reason = CupsQueue::LastError();
    job.jobId = CupsQueue::NewestJobId(queue.name);
    if (job.jobId <= before)
        throw XpError(CupsQueue::JobRefusedText(queue.name, reason));
    return job;
}

PrintedJob PrintReceiptText(const QString &text, const FontRecord &font,
                            const EscPosOptions &escpos)
{
    return PrintOnQueue(CupsQueue::ReadyDefaultQueue(), text, font, escpos);
}
