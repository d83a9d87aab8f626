#pragma once

#include "journal/Journal.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"
#include "receipt/ReceiptPicture.h"
#include "settings/FontString.h"
#include "settings/ReceiptContent.h"
#include "settings/ReceiptPrinterSetup.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

struct CupsQueueFacts;

// A receipt ready to print: every box converted, every picture read.
struct PreparedReceipt
{
    ReceiptInput input; // the boxes, with the pictures and the number line the receipt carries
    ReceiptPictures pictures;
    QList<StoredPicture> stored; // the same pictures as the journal keeps them

    // The text for a receipt printer's roll of `columns`, or for a drawn page (columns 0), with
    // `number` on its number line.
    QString text(int columns, qint64 number = 0) const;
};

// The pictures a stored receipt's text names, decoded from the journal. Those the journal lacks
// or cannot decode are left out and their hashes put in `missing`.
ReceiptPictures StoredPictures(const Journal &journal, const QString &text,
                               QStringList *missing = nullptr);

// The receipt of `input` with what `content` adds: the pictures read from their files (at most
// as wide as the widest paper) or drawn from the QR code's text. Throws XpError for a bad box,
// or for a picture that cannot be used (a code too fine to scan on paper `paperDots` across
// among them), saying that nothing was printed.
PreparedReceipt PrepareReceipt(const ReceiptInput &input, const ReceiptContent &content,
                               int paperDots);

// What the window's print commands do with the printers and the receipt journal. No receipt
// that came out is missing from the journal, even after a crash: the record is written first,
// as sending, then the job goes, and the record is settled by what the printer system or the
// printer says: printed, unconfirmed (the cashier checks the paper), or unprinted (shown
// nowhere). A record a crash left sending is settled at the next start (settleUnfinished).
// The journal (receipts.db) is opened at its first use and kept open.
class Printing
{
public:
    // Asked when the journal file is no usable journal (`problem` says why): true sets it aside
    // as `asideName` beside it, kept as it is, and starts a new journal in its place.
    using AskSetAside = std::function<bool(const QString &problem, const QString &asideName)>;
    // Tells the cashier something worth knowing about a print that went (a printer short of
    // paper, a receipt nobody confirmed).
    using Tell = std::function<void(const QString &text)>;

    // The points of the print sequence, for tests that stop the program at each.
    enum class Step {
        Recorded,  // the record is written as sending; nothing sent yet
        Submitted, // the job is with CUPS, or every byte is with the printer
        Finished,  // the job's end is known, the record not yet settled
        Settled,   // the record says how it ended
    };

    // `settings` say where receipts go and what they carry besides the boxes, at each print.
    Printing(QString journalPath, const SettingsStore &settings, AskSetAside askSetAside = {},
             Tell tell = {});
    ~Printing();

    // The journal; throws XpError when it cannot be opened. The next call tries again.
    Journal &journal();
    const QString &journalPath() const { return m_journalPath; }

    // Where receipts go: the default CUPS queue, or a receipt printer the program reaches
    // itself.
    const ReceiptPrinterSetup &receiptPrinter() const { return m_settings.receiptPrinter(); }

    // What receipts carry besides the boxes: a logo, a QR code, the number.
    const ReceiptContent &receiptContent() const { return m_settings.receiptContent(); }

    // Runs after every record the journal writes or settles, e.g. to copy it elsewhere soon.
    // It must not wait for anything.
    void setAfterRecord(std::function<void()> afterRecord)
    {
        m_afterRecord = std::move(afterRecord);
    }

    // Composes, records and prints a receipt. Every box is converted and every picture read
    // first: a bad box, a picture that cannot be used, a journal that cannot be written, a
    // printer that is not ready or refuses the job print nothing and record nothing (XpError).
    // A receipt that may have come out is recorded whatever happens next, with the pictures
    // it printed and, when it carries one, its number printed on it.
    void printReceipt(const ReceiptInput &input, const FontRecord &font,
                      const EscPosOptions &escpos);

    // Prints receipt `number` again from the journal, marked 重印 with the time, with the
    // pictures it printed then, and records the reprint (not a new receipt).
    void reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos);

    // Prints a text that is no sale (the day summary): nothing is recorded.
    void printUnrecorded(const QString &text, const FontRecord &font, const EscPosOptions &escpos);

    // Settles the records a previous run left sending: a CUPS job is looked up by its title
    // (completed: printed; never created, cancelled or aborted: unprinted; waiting: cancelled
    // and unprinted; being printed: unconfirmed); a receipt sent to a receipt printer directly
    // is unconfirmed, and the cashier is told once. Does nothing without a journal file.
    void settleUnfinished();

    // Tests only: runs at each step of the sequence.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

private:
    // The text to print: laid out for a receipt printer's roll, or for a drawn page, with the
    // receipt's number (0 until it is recorded).
    using TextFor = std::function<QString(bool roll, qint64 number)>;
    // What was recorded: the record, and the text with the number it was recorded under.
    struct Recorded
    {
        RecordKey key;
        QString text;
    };
    // Writes the record of the text for a roll or a page as sending.
    using RecordSending
        = std::function<Recorded(const QString &printer, const QString &title, bool roll)>;
    void send(const TextFor &textFor, const ReceiptPictures &pictures, const FontRecord &font,
              const EscPosOptions &escpos, const RecordSending &recordSending);
    void sendDirect(const TextFor &textFor, const ReceiptPictures &pictures, const FontRecord &font,
                    const EscPosOptions &escpos, const RecordSending &recordSending);
    void sendToCups(const CupsQueueFacts &queue, const TextFor &textFor,
                    const ReceiptPictures &pictures, const FontRecord &font,
                    const EscPosOptions &escpos, const RecordSending &recordSending);
    void settle(const RecordKey &key, RecordState state, int jobId = 0);
    void afterRecord();
    static RecordState settledCupsState(const UnsettledRecord &record);
    void step(Step s);
    void tell(const QString &text) const;
    // The paper's near end is said once, until the printer has paper again.
    void notePaperNearEnd(bool nearEnd, const QString &printer);

    QString m_journalPath;
    AskSetAside m_askSetAside;
    Tell m_tell;
    const SettingsStore &m_settings;
    std::function<void(Step)> m_stepHook;
    std::unique_ptr<Journal> m_journal;
    std::function<void()> m_afterRecord;
    bool m_busy = false;
    bool m_nearEndSaid = false;
};
