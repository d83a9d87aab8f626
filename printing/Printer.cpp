#include "Printer.h"

#include "printing/CupsQueue.h"
#include "settings/FontMapping.h"

#include "base/Error.h"

#include "receipt/TextChannel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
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

// The page in device units; text is placed by the top of its line.
class PainterCanvas final : public Canvas
{
public:
    using Printed = QHash<PictureRef, QImage>;

    // `printed`: the pictures as they print on paper `paperDots` across, which hold `columns`
    // characters of text.
    PainterCanvas(QPagedPaintDevice &device, QPainter &painter, const Printed &printed,
                  int paperDots, int columns)
        : m_device(device)
        , m_painter(painter)
        , m_metrics(painter.fontMetrics())
        , m_printed(printed)
        , m_paperDots(paperDots)
        , m_receiptWidth(std::min(m_device.width(),
                                  m_metrics.horizontalAdvance(QString(std::max(columns, 1), u'0'))))
    {}

    // Every picture `text` names as it prints, made before a page is begun, so that one that
    // is refused leaves no job behind.
    static Printed printPictures(const QString &text, const ReceiptPictures &pictures,
                                 int paperDots)
    {
        CheckPictures(text, pictures);
        Printed printed;
        for (const PictureRef &ref : PicturesNamed(text))
            printed.insert(ref, PrintedPicture(pictures.value(ref.hash), ref.role, paperDots));
        return printed;
    }

    int pageWidth() const override { return m_device.width(); }
    int pageHeight() const override { return m_device.height(); }
    int textWidth(const QString &text) const override { return m_metrics.horizontalAdvance(text); }
    int characterWidth(QStringView text) const override
    {
        const QString character = text.toString();
        const auto found = m_characterWidths.constFind(character);
        if (found != m_characterWidths.cend())
            return *found;
        const int width = m_metrics.horizontalAdvance(character);
        m_characterWidths.insert(character, width);
        return width;
    }
    int textHeight(const QString &) const override { return m_metrics.height(); }
    int fullHeight() const override { return m_metrics.height(); }
    void drawText(int x, int y, const QString &text) override
    {
        m_painter.drawText(x, y + m_metrics.ascent(), text);
    }
    void newPage() override { m_device.newPage(); }

    bool drawsPictures() const override { return true; }
    int pictureAreaWidth() const override { return m_receiptWidth; }
    // As many page units per dot as the paper's dots fill the receipt's width.
    QSize pictureSize(const PictureRef &ref) const override
    {
        const QSize dots = printed(ref).size();
        const double scale = double(m_receiptWidth) / m_paperDots;
        return QSize(qRound(dots.width() * scale), qRound(dots.height() * scale));
    }
    void drawPicture(int x, int y, const PictureRef &ref) override
    {
        m_painter.save();
        // Each dot a sharp square: a code's modules stay apart for the scanner.
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter.drawImage(QRect(QPoint(x, y), pictureSize(ref)), printed(ref));
        m_painter.restore();
    }

private:
    const QImage &printed(const PictureRef &ref) const
    {
        static const QImage none;
        const auto found = m_printed.constFind(ref);
        return found == m_printed.cend() ? none : *found;
    }

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QFontMetrics m_metrics;
    const Printed &m_printed;
    mutable QHash<QString, int> m_characterWidths; // measured once each
    int m_paperDots;
    int m_receiptWidth;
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

void DrawText(QPagedPaintDevice &device, const QString &text, const FontRecord &font,
              const QString &printerName, const ReceiptPictures &pictures,
              const EscPosOptions &roll)
{
    const int paperDots = std::max(PaperDots(roll), 1);
    const PainterCanvas::Printed printed = PainterCanvas::printPictures(text, pictures, paperDots);
    QPainter painter;
    if (!painter.begin(&device)) {
        throw XpError(translated(CannotStart).arg(printerName));
    }
    JobCloser closer(painter);

    // Set on the painter, the point size is resolved against the device's resolution.
    painter.setFont(ToQFont(font));
    painter.setPen(ToQColor(font.colour));

    PainterCanvas canvas(device, painter, printed, paperDots, roll.columns);
    TextChannel channel(canvas);
    channel.write(text);
    channel.flush();
}

void DrawText(QPrinter &printer, const QString &text, const FontRecord &font,
              const ReceiptPictures &pictures, const EscPosOptions &roll)
{
    DrawText(printer, text, font, printer.printerName(), pictures, roll);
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

DrawnJob DrawJob(const QString &queue, const QString &text, const FontRecord &font,
                 const ReceiptPictures &pictures, const EscPosOptions &roll)
{
    // The printer of the preview gives the page: its paper, printable area and resolution,
    // so that the job wraps its lines where the preview does.
    const std::unique_ptr<QPrinter> printer = PrinterFor(queue);
    DrawnJob job;
    QBuffer buffer(&job.pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(printer->resolution());
        pdf.setPageLayout(printer->pageLayout());
        DrawText(pdf, text, font, queue, pictures, roll);
    }
    job.media = printer->pageLayout().pageSize().key().toUtf8();
    return job;
}

// The PDF goes to CUPS as the raw job does, so that CUPS's answer names the job (Qt's own print
// path hands CUPS a file and drops the answer). Of the options Qt would send, only the paper
// matters for a one-page receipt; the PDF's page carries it as well.
int SubmitDrawnJob(const QString &queue, const DrawnJob &job, const QString &title)
{
    QList<CupsQueue::JobOption> options;
    if (!job.media.isEmpty())
        options.append({"media", job.media});
    return CupsQueue::SubmitJob(queue, job.pdf, CupsQueue::PdfFormat, title, options);
}

int PrintText(const QString &text, const FontRecord &font, const QString &title,
              const ReceiptPictures &pictures, const EscPosOptions &roll)
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        throw XpError(NoDefaultPrinterMessage());
    const QString queue = target.printerName();
    return SubmitDrawnJob(queue, DrawJob(queue, text, font, pictures, roll), title);
}
