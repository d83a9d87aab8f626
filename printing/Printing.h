#pragma once

#include "journal/Journal.h"
#include "receipt/EscPos.h"
#include "settings/FontString.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

struct ReceiptInput;

// What the window's print commands do with the printers and the receipt journal. A receipt is
// recorded in the journal if and only if it printed: the record is written in a transaction
// that holds the journal's write lock while the job goes to CUPS, and commits only once CUPS
// holds the job. The journal (receipts.db) is opened at its first use and kept open.
class Printing
{
public:
    // Asked when the journal file is no usable journal (`problem` says why): true sets it aside
    // as `asideName` beside it, kept as it is, and starts a new journal in its place.
    using AskSetAside = std::function<bool(const QString &problem, const QString &asideName)>;

    explicit Printing(QString journalPath, AskSetAside askSetAside = {});
    ~Printing();

    // The journal; throws XpError when it cannot be opened. The next call tries again.
    Journal &journal();
    const QString &journalPath() const { return m_journalPath; }

    // Composes, records and prints a receipt. Every box is converted first: a bad box, a
    // journal that cannot be written, a printer that is not ready or refuses the job print
    // nothing and record nothing (XpError).
    void printReceipt(const ReceiptInput &input, const FontRecord &font,
                      const EscPosOptions &escpos);

    // Prints receipt `number` again from the journal, marked 重印 with the time, and records
    // the reprint (not a new receipt).
    void reprint(qint64 number, const FontRecord &font, const EscPosOptions &escpos);

    // Prints a text that is no sale (the day summary): nothing is recorded.
    void printUnrecorded(const QString &text, const FontRecord &font, const EscPosOptions &escpos);

private:
    QString m_journalPath;
    AskSetAside m_askSetAside;
    std::unique_ptr<Journal> m_journal;
};
