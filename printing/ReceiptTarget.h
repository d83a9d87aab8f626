#pragma once

// Where a receipt goes, chosen once per print from the printer settings: a CUPS queue with a
// driver (the receipt drawn as a page), a CUPS queue without one (the receipt's ESC/POS bytes
// as a raw job), or a receipt printer the program reaches itself over the network or USB (the
// same bytes over a PrinterLink). Every print (a receipt, a reprint, the day summary, the set-up's
// test page) and the preview take the same four things from it: the layout the text is
// composed for, the readiness check, the send, and the verdict on what was sent. Sending and
// following to a verdict are separate steps: a job CUPS holds can be followed later.

#include "base/Error.h"
#include "printing/CupsQueue.h"
#include "printing/DirectPrint.h"
#include "receipt/EscPos.h"
#include "receipt/ReceiptPicture.h"
#include "settings/FontString.h"
#include "settings/ReceiptPrinterSetup.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What a printer is sent.
struct PrinterDocument
{
    QByteArray bytes; // ESC/POS bytes for a receipt printer, or a PDF for a driver queue
    bool raw = true;  // ESC/POS
    QByteArray media; // a PDF's paper as the queue names it (its PPD's PageSize)
};

// What a send left to follow.
struct SentJob
{
    int jobId = 0; // the job CUPS holds; 0 for a receipt printer
};

// How a print ended, as far as CUPS or the printer itself can say.
struct PrintVerdict
{
    enum Result {
        Printed,     // CUPS completed it, or the printer confirmed it (or was not asked)
        NotPrinted,  // nothing of it reached the printer, and nothing of it will
        Unconfirmed, // it may have come out, or may still: the cashier checks the paper
        Following,   // CUPS took it and it is moving: its end is settled in the background
    };
    Result result = Unconfirmed;
    QString reason; // CUPS's words on a job not printed or unconfirmed
    // A receipt printer's answer after the receipt; NotAsked for CUPS.
    Confirmation confirmation = Confirmation::NotAsked;
    // What a receipt printer said of its paper, before or after; nullopt for CUPS.
    std::optional<bool> paperNearEnd;
    int jobId = 0;
};

// What the readiness check found.
struct Readiness
{
    bool reached = false; // the link opened (for a queue: the scheduler answered)
    bool answers = false; // a receipt printer answered the status requests
    bool ready = false;   // a receipt sent now would print
    bool paperNearEnd = false;
    QString problem; // why not: the message for the cashier
    // A receipt printer's answers to DLE EOT 1, 2 and 4, as they came (for a diagnostic
    // report); empty when not asked.
    QByteArray statusBytes;
};

// A send, or the wait for a receipt printer's answer after it, that failed. Some of it may have
// reached a receipt printer (it stopped taking data or went away in the middle), so the receipt
// may have come out in part; CUPS cancels what it took of a job it refuses, which never prints.
class SendFailure : public XpError
{
public:
    SendFailure(const QString &message, bool mayHavePrinted)
        : XpError(message)
        , m_mayHavePrinted(mayHavePrinted)
    {}
    bool mayHavePrinted() const { return m_mayHavePrinted; }

private:
    bool m_mayHavePrinted;
};

class ReceiptTarget
{
public:
    enum class Kind {
        DrawnQueue, // a CUPS queue with a driver: a PDF drawn on the queue's paper
        RawQueue,   // a CUPS queue without one: ESC/POS bytes CUPS hands on as they are
        Network,    // a receipt printer at host:port
        Usb,        // a receipt printer's device file
    };
    using Progress = std::function<void(const QString &text)>;

    // The till's receipt printer as `printer` says: the default CUPS queue as the scheduler
    // reports it now (XpError with NoDefaultPrinterMessage when there is none), or a receipt
    // printer the program reaches itself, not connected yet. Its ESC/POS options are `escpos`
    // with the bold and underline of the print font.
    static std::unique_ptr<ReceiptTarget> For(const ReceiptPrinterSetup &printer,
                                              const FontRecord &font, const EscPosOptions &escpos,
                                              const DirectTimeouts &timeouts = {});
    // A CUPS queue looked up before, a job of which that has not reached the printer after
    // `undelivered` is cancelled.
    static std::unique_ptr<ReceiptTarget>
    ForQueue(const CupsQueueFacts &queue, const FontRecord &font, const EscPosOptions &escpos,
             std::chrono::milliseconds undelivered = FollowLimits{}.undelivered);

    virtual ~ReceiptTarget();
    ReceiptTarget(const ReceiptTarget &) = delete;
    ReceiptTarget &operator=(const ReceiptTarget &) = delete;

    Kind kind() const { return m_kind; }
    // The printer as records and messages name it: the queue, "host:port", the device's path.
    const QString &name() const { return m_name; }

    // The layout: the text is composed for a receipt printer's roll of this many columns
    // (ComposeRollReceipt) and sent as ESC/POS, or, at 0, for a drawn page (ComposeReceipt).
    int columns() const;
    bool roll() const { return m_kind != Kind::DrawnQueue; }
    const FontRecord &font() const { return m_font; }
    const EscPosOptions &escpos() const { return m_escpos; }

    // A new name for a job on this printer, kept in its record: CUPS finds a job by it after
    // a crash (IsQueueJobTitle).
    QString newJobTitle() const;

    // Asks whether a receipt sent now would print, and never throws: a CUPS queue is ready
    // unless stopped or rejecting jobs; a receipt printer is connected, and asked for its state
    // when the settings say so and it can answer. The connection stays open for the send.
    virtual Readiness readiness() = 0;
    // readiness(), throwing XpError with its problem when not ready.
    void checkReady();

    // `text` as this printer takes it, with the pictures it names: ESC/POS bytes (EncodeEscPos
    // with escpos()), or a PDF on the queue's paper (DrawJob). Throws XpError when a picture
    // is missing or refused, or the queue is gone; nothing has been sent then.
    PrinterDocument render(const QString &text, const ReceiptPictures &pictures) const;

    // Hands `document` over: CUPS queues it as one job named `title`; a receipt printer, made
    // ready by readiness(), gets every byte. Throws SendFailure.
    virtual SentJob send(const PrinterDocument &document, const QString &title) = 0;

    // Follows what was sent until its end is known: CUPS's job (the window repainting meanwhile,
    // `progress` told of a job still being sent), or the receipt printer's answer after the
    // receipt when it is asked, after which its connection is closed for other tills. Throws
    // SendFailure when a receipt printer's connection breaks.
    virtual PrintVerdict follow(const SentJob &sent, const Progress &progress = {}) = 0;

    // A follow of `sent` that can run on another thread while the cashier goes on, when CUPS
    // took the job and it is moving (its queue not stopped, the job waiting or under way);
    // setting the flag it is given ends it at its next look (Unconfirmed). Empty otherwise,
    // and always for a receipt printer the program talks to itself, whose answer comes first.
    using LaterFollow = std::function<PrintVerdict(const std::atomic<bool> *stop)>;
    virtual LaterFollow laterFollow(const SentJob &) const { return {}; }

protected:
    ReceiptTarget(Kind kind, QString name, const FontRecord &font, const EscPosOptions &escpos);

private:
    Kind m_kind;
    QString m_name;
    FontRecord m_font;
    EscPosOptions m_escpos;
};

// Whether a job title recorded in the journal names a CUPS job.
bool IsQueueJobTitle(QStringView title);
