// The print commands as the module the main window loads at their first use (PrintCommands.h).

#include "app/Desktop.h"
#include "app/JournalWindow.h"
#include "app/PrintCommands.h"
#include "app/PrintPreview.h"
#include "app/PrinterSetupDialog.h"
#include "app/ReceiptContentDialog.h"
#include "printing/CupsQueue.h"
#include "printing/Printing.h"

using namespace Qt::StringLiterals;

namespace {

// Passes the window's commands to one Printing, kept for the life of the object. Because the
// preview and the journal window use that same member, they work with the printer, receipt content
// and shop server last set through the setters here, and on the journal the receipts are recorded
// in.
class ModulePrintCommands final : public PrintCommands
{
public:
    explicit ModulePrintCommands(const QString &journalPath)
        : m_printing(journalPath, AskSetAsideJournal, ShowInfo)
    {}

    void printReceipt(const ReceiptInput &input, const FontRecord &font,
                      const EscPosOptions &escpos) override
    {
        m_printing.printReceipt(input, font, escpos);
    }
    void reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos) override
    {
        m_printing.reprint(number, font, escpos);
    }
    void printUnrecorded(const QString &text, const FontRecord &font,
                         const EscPosOptions &escpos) override
    {
        m_printing.printUnrecorded(text, font, escpos);
    }

    void setReceiptPrinter(const ReceiptPrinterSetup &printer) override
    {
        m_printing.setReceiptPrinter(printer);
    }
    void setReceiptContent(const ReceiptContent &content) override
    {
        m_printing.setReceiptContent(content);
    }
    void setShopServer(const ShopServerSetup &setup) override { m_printing.setShopServer(setup); }
    void settleUnfinished() override { m_printing.settleUnfinished(); }

    // An XpError from the journal passes to the caller here, unlike in nextReceiptNumber, which
    // turns it into a guess.
    std::optional<qint64> lastReceiptNumber() override
    {
        return m_printing.journal().lastReceiptNumber();
    }
    DaySummaryInput daySummary(QDate day, const QString &merchantName) override
    {
        return DaySummaryFor(m_printing.journal().summary(day), day, merchantName);
    }

    // Shows the receipt and returns true when the user chose to print. Nothing is printed or
    // recorded here; the caller has to start the print itself.
    bool preview(const ReceiptInput &input, const FontRecord &font, const EscPosOptions &escpos,
                 QWidget *parent) override
    {
        const PreparedReceipt prepared
            = PrepareReceipt(input, m_printing.receiptContent(), PaperDots(escpos));
        // 0 when the prepared receipt asks for no number, and then the journal is not read. With
        // 41 as the last receipt the preview shows 42, without reserving it.
        const qint64 number = prepared.input.number ? nextReceiptNumber() : 0;
        const QString roll = prepared.text(escpos.columns, number);
        // A receipt printer the program reaches itself prints the roll, as a raw queue does.
        const ReceiptPrinterSetup &printer = m_printing.receiptPrinter();
        // Decided before CUPS is asked, so a printer reached directly is previewed without looking
        // up a default queue.
        if (printer.direct()) {
            PrintPreview preview(printer.printerName(), true, roll, font, escpos, prepared.pictures,
                                 parent);
            return preview.exec() == QDialog::Accepted;
        }
        const CupsQueueFacts queue = CupsQueue::DefaultQueue();
        // A raw queue shows the roll, broken at the printer's columns. Another queue gets the text
        // composed with 0 columns, as its pages are drawn in the print font and not in fixed
        // columns.
        PrintPreview preview(queue.name, queue.raw, queue.raw ? roll : prepared.text(0, number),
                             font, escpos, prepared.pictures, parent);
        return preview.exec() == QDialog::Accepted;
    }
    void showJournal(const JournalActions &actions, QWidget *parent) override
    {
        const ShopAccess shop{m_printing.shopServerKeywords(), m_printing.shopTill(),
                              m_printing.shopSync()};
        // Opened on the journal object that Printing itself uses, not on a second one. exec()
        // returns when the window closes, so the local `shop` and the caller's `actions` last as
        // long as the window.
        JournalWindow window(m_printing.journal(), actions, parent, shop);
        window.exec();
    }
    void setUpPrinter(const ChosenReceiptPrinter &current, const PrinterSetupDialog::Choose &choose,
                      QWidget *parent) override
    {
        PrinterSetupDialog dialog(current, choose, {}, parent);
        dialog.exec();
    }
    void editReceiptContent(const ReceiptContent &current, const ReceiptInput &sample,
                            const FontRecord &font, const EscPosOptions &escpos,
                            const ReceiptContentDialog::Keep &keep, QWidget *parent) override
    {
        ReceiptContentDialog dialog(current, sample, font, escpos, keep, parent);
        dialog.exec();
    }

private:
    // The number a receipt printed now would most likely get; another till on the same
    // journal may take it first.
    qint64 nextReceiptNumber()
    {
        try {
            // An empty journal has no last number: value_or(0) + 1 gives 1.
            return m_printing.journal().lastReceiptNumber().value_or(0) + 1;
        } catch (const XpError &) {
            // A journal that cannot be read must not stop a preview, where the number is a
            // forecast anyway.
            return 1;
        }
    }

    Printing m_printing;
};

} // namespace

extern "C" Q_DECL_EXPORT PrintCommands *xpCreatePrintCommands(const QString &journalPath)
{
    return new ModulePrintCommands(journalPath);
}
