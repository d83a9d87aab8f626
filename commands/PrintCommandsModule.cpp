// The print commands as the module the main window loads at their first use (PrintCommands.h),
// and where their parts are put together: the print path, the journal and the copy to the shop
// server.

#include "commands/JournalWindow.h"
#include "commands/PrintCommands.h"
#include "commands/PrintPreview.h"
#include "commands/PrinterSetupDialog.h"
#include "commands/ReceiptContentDialog.h"
#include "platform/Desktop.h"
#include "platform/WaitNotice.h"
#include "printing/Printing.h"
#include "printing/ReceiptTarget.h"
#include "settings/ConnectionString.h"
#include "shop/ShopSync.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

class ModulePrintCommands final : public PrintCommands
{
public:
    ModulePrintCommands(const QString &journalPath, const SettingsStore &settings)
        : m_settings(settings)
        , m_printing(journalPath, settings, AskSetAsideJournal, ShowInfo)
    {
        // The question comes as soon as CUPS took the job; its end settles the record later.
        m_printing.setFollowInBackground(true);
        m_printing.setNoticeWait(
            [](const QString &text) { return std::make_shared<WaitNotice>(text); });
        m_printing.setAfterRecord([this] {
            if (m_shopSync)
                m_shopSync->nudge();
        });
        m_settingsChanged
            = QObject::connect(&settings, &SettingsStore::changed, [this] { followShopServer(); });
        followShopServer();
    }
    ~ModulePrintCommands() override { QObject::disconnect(m_settingsChanged); }

    void printReceipt(const ReceiptInput &input, const FontRecord &font,
                      const EscPosOptions &escpos) override
    {
        m_printing.printReceipt(input, font, escpos);
    }
    bool reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos) override
    {
        return m_printing.reprint(number, font, escpos);
    }
    void printUnrecorded(const QString &text, const FontRecord &font,
                         const EscPosOptions &escpos) override
    {
        m_printing.printUnrecorded(text, font, escpos);
    }

    // The copy of the journal to the shop's server the settings name, by a thread of its own
    // that printing never waits for; none when it is not enabled. Followed at every change of
    // the settings. A connection string libpq would refuse copies nothing and is said once. The
    // first refusal of the till by the server (a login refused, its number taken) is said once
    // per run.
    void followShopServer()
    {
        const ShopServerSetup setup = m_settings.shopServer();
        if (setup == m_shop)
            return;
        m_shop = setup;
        m_shopSync.reset();
        m_shopKeywords.clear();
        if (!setup.enabled())
            return;
        // A string libpq refuses for good is said once, with what to mend, and never tried.
        if (const QString problem = ConnectionStringProblem(setup.server); !problem.isEmpty()) {
            ShowInfo(problem);
            return;
        }
        m_shopKeywords = WithoutPassword(
            ParseConnectionString(setup.server).value_or(QMap<QString, QString>()));
        m_shopSync
            = std::make_unique<ShopSync>(m_printing.journalPath(), m_shopKeywords, setup.till);
        QObject::connect(m_shopSync.get(), &ShopSync::refused, m_shopSync.get(),
                         [this](const QString &message) {
                             if (std::exchange(m_shopRefusalSaid, true))
                                 return;
                             ShowInfo(message);
                         });
        m_shopSync->start();
    }
    void settleUnfinished() override { m_printing.settleUnfinished(); }

    std::optional<qint64> lastReceiptNumber() override
    {
        return m_printing.journal().lastReceiptNumber();
    }
    DaySummaryInput daySummary(QDate day, const QString &merchantName) override
    {
        return DaySummaryFor(m_printing.journal().summary(day), day, merchantName);
    }

    bool preview(const ReceiptInput &input, const FontRecord &font, const EscPosOptions &escpos,
                 QWidget *parent) override
    {
        const PreparedReceipt prepared
            = PrepareReceipt(input, m_printing.receiptContent(), PaperDots(escpos));
        const qint64 number = prepared.input.number ? nextReceiptNumber() : 0;
        // The printer the print would go to, laid out as it would print there.
        const std::unique_ptr<ReceiptTarget> target
            = ReceiptTarget::For(m_printing.receiptPrinter(), font, escpos);
        PrintPreview preview(target->name(), target->roll(),
                             prepared.text(target->columns(), number), target->font(),
                             target->escpos(), prepared.pictures, parent);
        return preview.exec() == QDialog::Accepted;
    }
    void showJournal(const JournalActions &actions, QWidget *parent) override
    {
        const ShopAccess shop{m_shopKeywords, m_shop.till, m_shopSync.get()};
        JournalWindow window(m_printing.journal(), actions, parent, shop);
        window.exec();
    }
    void setUpPrinter(const ChosenReceiptPrinter &current, const PrinterSetupDialog::Choose &choose,
                      QWidget *parent) override
    {
        PrinterSetupSources sources;
        sources.lastOutcomes = [this] { return m_printing.journal().lastOutcomes(10); };
        PrinterSetupDialog dialog(current, choose, sources, parent);
        dialog.exec();
    }
    void editReceiptContent(const ReceiptContent &current, const ReceiptInput &sample,
                            const FontRecord &font, const EscPosOptions &escpos,
                            const ReceiptContentDialog::Keep &keep, QWidget *parent) override
    {
        ReceiptContentDialog dialog(current, sample, font, escpos, keep, parent);
        dialog.setNextNumber(nextReceiptNumber());
        dialog.exec();
    }

private:
    // The number a receipt printed now would most likely get; another till on the same
    // journal may take it first.
    qint64 nextReceiptNumber()
    {
        try {
            return m_printing.journal().lastReceiptNumber().value_or(0) + 1;
        } catch (const XpError &) {
            return 1;
        }
    }

    const SettingsStore &m_settings;
    QMetaObject::Connection m_settingsChanged;
    Printing m_printing;
    ShopServerSetup m_shop;
    QMap<QString, QString> m_shopKeywords;
    std::unique_ptr<ShopSync> m_shopSync;
    bool m_shopRefusalSaid = false;
};

} // namespace

PrintCommands *xpCreatePrintCommands(const QString &journalPath, const SettingsStore &settings)
{
    return new ModulePrintCommands(journalPath, settings);
}
