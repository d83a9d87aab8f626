#pragma once

// The main window's commands that need the printers (Qt Print Support, libcups) or the receipt
// journal (Qt SQL): print, reprint, the day summary, the preview, the journal window and the
// printer set-up. They live in the module printcommands.so (commands/), which the window loads
// at the first of them (app/PrintCommandsLoader.h), so that start-up maps none of those
// libraries. This header is all the program sees of the module: plain types, and the interface
// the module implements. Both link the core library (libxpcore.so) for what they share, the
// settings store among it: the window holds it, and the commands read where receipts go, what
// they carry and the shop's server from it at the time they need them.

#include "base/ReceiptPaper.h"
#include "receipt/DaySummary.h"
#include "receipt/EscPos.h"
#include "settings/FontString.h"
#include "settings/ReceiptContent.h"
#include "settings/ReceiptPrinterSetup.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class SettingsStore;
struct ReceiptInput;

// What the journal window asks of the main window.
struct JournalActions
{
    std::function<void(qint64 number)> reprint;  // the main window prints and records it
    std::function<void(QDate day)> printSummary; // the main window prints the day summary
    std::function<QString()> merchantName;       // for the summary shown in the window
};

// The till's receipt printer as the set-up shows and chooses it.
struct ChosenReceiptPrinter
{
    ReceiptPrinterSetup setup;
    int columns = DefaultPaperColumns; // 32 on 58 mm paper, 48 on 80 mm
    bool drawer = false;               // open the cash drawer after each receipt
    // The code page the printer takes text in.
    CodePage::Encoding encoding = CodePage::Encoding::Gbk;
};

// Keeps the printer the user chose in the set-up; throws XpError when it cannot be saved.
using ChooseReceiptPrinter = std::function<void(const ChosenReceiptPrinter &)>;
// Keeps what the user chose a receipt to carry; throws XpError when it cannot be saved (the
// dialog stays).
using KeepReceiptContent = std::function<void(const ReceiptContent &)>;

class PrintCommands
{
public:
    virtual ~PrintCommands() = default;

    // Printing's commands, on the journal the commands were loaded for.
    virtual void printReceipt(const ReceiptInput &input, const FontRecord &font,
                              const EscPosOptions &escpos)
        = 0;
    // True when the reprint printed; false when it is kept unconfirmed (the cashier was told).
    virtual bool reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos) = 0;
    virtual void printUnrecorded(const QString &text, const FontRecord &font,
                                 const EscPosOptions &escpos)
        = 0;

    // Settles the records a previous run left sending (Printing::settleUnfinished).
    virtual void settleUnfinished() = 0;

    // The journal's newest receipt number; nullopt while it holds none.
    virtual std::optional<qint64> lastReceiptNumber() = 0;
    // The journal's figures for `day` as the summary receipt takes them (DaySummaryFor).
    virtual DaySummaryInput daySummary(QDate day, const QString &merchantName) = 0;

    // Shows what the print command would print now (PrintPreview): the receipt of `input` with
    // what it carries, on a driver queue's pages or on a receipt printer's roll (laid out for
    // escpos.columns). Throws XpError as the print would, for a bad box or a picture that
    // cannot be used. True when its print button closed it.
    virtual bool preview(const ReceiptInput &input, const FontRecord &font,
                         const EscPosOptions &escpos, QWidget *parent)
        = 0;
    // Shows the journal window until it is closed.
    virtual void showJournal(const JournalActions &actions, QWidget *parent) = 0;
    // Shows the printer set-up (PrinterSetupDialog) until it is closed; `choose` keeps the
    // printer the user makes this till's receipt printer.
    virtual void setUpPrinter(const ChosenReceiptPrinter &current,
                              const ChooseReceiptPrinter &choose, QWidget *parent)
        = 0;
    // Shows what receipts carry besides the boxes (ReceiptContentDialog) until it is closed,
    // previewed on the receipt of `sample`; `keep` keeps what the user chose.
    virtual void editReceiptContent(const ReceiptContent &current, const ReceiptInput &sample,
                                    const FontRecord &font, const EscPosOptions &escpos,
                                    const KeepReceiptContent &keep, QWidget *parent)
        = 0;
};

// The module's one entry point: the commands on the journal at `journalPath`, by `settings`,
// which must outlive them.
extern "C" PrintCommands *xpCreatePrintCommands(const QString &journalPath,
                                                const SettingsStore &settings);
