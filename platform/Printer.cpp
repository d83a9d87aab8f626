#include "Printer.h"

#include "base/Error.h"
#include "FontMapping.h"

#include "receipt/TextChannel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

void PrintText(const QString &text, const FontRecord &font)
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        throw XpError(NoDefaultPrinterMessage.toString());

    QPrinter printer(target, QPrinter::HighResolution);
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw XpError(u"The print job could not be started on the printer \"%1\""_s.arg(
            target.printerName()));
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
