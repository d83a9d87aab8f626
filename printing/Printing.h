#pragma once

#include "journal/Journal.h"
#include "printing/PreparedReceipt.h"
#include "printing/ReceiptTarget.h"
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
#include <list>
#include <memory>
#include <optional>

class QObject;

// A refund as the journal window asks for it: goods lines of receipt `receipt` given back, and
// how the money goes back. The slip carries the merchant's name, the operator and the margins.
struct RefundRequest
{
    qint64 receipt = 0;
    QList<RefundLine> lines;
    PaymentMethod method = PaymentMethod::Cash;
    QString operatorName;
    QString merchantName;
    Margins margins;
};

// The window's print commands, on the printers and the receipt journal. No receipt that came
// out is missing from the journal, even after a crash. Every print reads the same way down:
// prepare (boxes, pictures, the journal), check that the printer (its ReceiptTarget) is ready,
// record the paper as sending, send it and follow it to a verdict, settle the record by it:
// printed, unconfirmed (the cashier checks the paper) or unprinted (shown nowhere; its number
// stays used). A record a crash left sending is settled at the next start (settleUnfinished).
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

    // Says what a print waits for while it waits (user input is held back meanwhile): called
    // with the text as a wait begins; what it returns is dropped when the wait ends.
    using NoticeWait = std::function<std::shared_ptr<void>(const QString &text)>;
    void setNoticeWait(NoticeWait noticeWait) { m_noticeWait = std::move(noticeWait); }

    // A receipt or reprint CUPS took and that is moving is followed on a thread of its own, so
    // that the print returns (and the question comes) at once; its record stays sending until
    // CUPS's verdict settles it, and a job that then fails is cancelled and said at once with
    // the receipt's number. Off by default: the print returns once the record is settled.
    void setFollowInBackground(bool on) { m_followInBackground = on; }
    // Receipts being followed so.
    qsizetype followingInBackground() const { return qsizetype(m_background.size()); }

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
    // With payment facts (input.payment) or more than one copy ([receipt] copies), the record
    // keeps them; the copies go as one job, each labelled under the merchant's name. Returns
    // the receipt's number.
    qint64 printReceipt(const ReceiptInput &input, const FontRecord &font,
                        const EscPosOptions &escpos);

    // Prints receipt `number` again from the journal, marked 重印 with the time, with the
    // pictures it printed then, and records the reprint (not a new receipt). True when it
    // printed; false when it is kept unconfirmed, which the cashier has been told.
    bool reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos);

    // Records a refund of goods of a receipt and prints its slip (退货单), as a receipt is
    // recorded and printed: nothing when the journal refuses it (more than was sold, a void
    // receipt...) or the printer is not ready. Returns the refund's id.
    qint64 printRefund(const RefundRequest &request, const FontRecord &font,
                       const EscPosOptions &escpos);

    // Records the void of a receipt, or the close of a shift, at once; the slip that may follow
    // is printUnrecorded's.
    void recordVoid(const VoidRecord &record);
    void recordShift(const ShiftRecord &record);

    // Prints a text that is no sale (the day summary): nothing is recorded.
    void printUnrecorded(const QString &text, const FontRecord &font, const EscPosOptions &escpos);

    // Settles the records a previous run left sending (SettleUnfinished). Does nothing without
    // a journal file, or with one that cannot be opened now: the print that needs it says so.
    void settleUnfinished();

    // Tests only: runs at each step of the sequence.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

private:
    // A paper on its way to the printer.
    struct Sending
    {
        std::optional<RecordKey> key; // its record; none for the day summary
        QString text;                 // as it prints, with the number it was recorded under
        QStringList copies;           // when several copies print: each, labelled
        ReceiptPictures pictures;     // those the text names
        QString title;                // the job's, kept in the record
        qint64 receipt = 0;           // the receipt's number, of a reprint the one reprinted
    };

    Sending recordReceipt(Journal &journal, const PreparedReceipt &prepared,
                          const ReceiptTarget &target);
    Sending recordRefund(Journal &journal, const RefundRequest &request,
                         const ReceiptTarget &target);
    Sending recordReprint(Journal &journal, qint64 number, const QDateTime &at,
                          const PreparedReprint &prepared, const ReceiptTarget &target);
    PrintVerdict send(ReceiptTarget &target, const Sending &sending);
    void settle(const ReceiptTarget &target, const Sending &sending, const PrintVerdict &verdict);
    struct Background;
    void followInBackground(ReceiptTarget::LaterFollow follow, const Sending &sending);
    void followed(Background *background);
    void settleRecord(const RecordKey &key, RecordState state, int jobId = 0);
    void afterRecord();
    void step(Step s);
    void tell(const QString &text) const;
    std::shared_ptr<void> noticeWait(const QString &text) const;
    // checkReady, with what it waits for said when it takes long.
    void checkReady(ReceiptTarget &target) const;
    // The paper's near end, said once until the printer has paper again: the text to say now,
    // or nothing.
    QString paperNearEndNote(bool nearEnd, const QString &printer);

    QString m_journalPath;
    AskSetAside m_askSetAside;
    Tell m_tell;
    const SettingsStore &m_settings;
    std::function<void(Step)> m_stepHook;
    std::unique_ptr<Journal> m_journal;
    std::function<void()> m_afterRecord;
    NoticeWait m_noticeWait;
    bool m_followInBackground = false;
    std::list<std::unique_ptr<Background>> m_background;
    // Receives the background follows' ends on this thread; goes first when Printing goes.
    std::unique_ptr<QObject> m_context;
    bool m_busy = false;
    bool m_nearEndSaid = false;
};
