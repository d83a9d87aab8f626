// The check that the journal is as this program wrote it (Journal::verifyChain): the hash chain
// walked in order against the rows it names, then what the walk cannot see.

#include "Journal.h"

#include "JournalAccess.h"
#include "JournalChain.h"
#include "JournalErrors.h"
#include "SqlSupport.h"

#include <QCryptographicHash>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using namespace JournalChain;

namespace {

using Progress = std::function<bool(qint64 done, qint64 total)>;

// The first problem a check of the chain found, at the chain's event `seq` (past the chain's
// end for what no event names).
struct ChainProblem
{
    qint64 seq;
    QString text;
    // An event gone: a record it settled then differs from its last event left, which is this
    // problem, not one of its own.
    bool eventMissing = false;
};

constexpr qint64 PastTheChain = std::numeric_limits<qint64>::max();
// Events checked between two calls of the progress callback.
constexpr qint64 ProgressEvery = 4096;

// A reprint named by the chain: with its receipt's number while its row is there.
QString reprintProblem(const QSqlDatabase &db, qint64 id)
{
    const QVariant receipt = SingleValue(db, u"SELECT receipt FROM reprints WHERE id = ?"_s, {id});
    return receipt.isValid() ? JournalErrors::ReprintChanged(receipt.toLongLong(), id)
                             : JournalErrors::ReprintMissing(id);
}

// An event of the chain as stored.
struct ChainEvent
{
    qint64 seq = 0;
    QString kind;
    qint64 key = 0;
    QString event;
    QString state;
    qint64 jobId = 0;
    QByteArray hash;

    bool receipt() const { return kind == ReceiptKind; }
    bool reprint() const { return kind == ReprintKind; }
    bool money() const { return !MoneyKindOf(kind).isEmpty(); }
};

// A money record named by the chain: with its receipt while its row is there.
QString moneyProblem(const QSqlDatabase &db, const QString &kind, qint64 id)
{
    const QVariant receipt = SingleValue(db, u"SELECT receipt FROM money WHERE id = ?"_s, {id});
    return receipt.isValid() ? JournalErrors::MoneyRecordChanged(kind, id, receipt.toLongLong())
                             : JournalErrors::MoneyRecordMissing(kind, id);
}

// One check on one snapshot of the file. A pass over the chain in order, merged with the
// receipts (and their goods lines) and the reprints, each read once in key order: each kind's
// 'record' events come in increasing key order, as the keys were given out. Then one query for
// the rows whose state is not that of their last event, the rows no event names, and the
// pictures. The first problem in the chain's order is the one named.
class ChainChecker
{
public:
    ChainChecker(const QSqlDatabase &db, const Progress &progress)
        : m_db(db)
        , m_progress(progress)
        , m_receipts(db)
        , m_reprints(db)
        , m_money(db)
    {}

    ChainCheck run()
    {
        ChainCheck check;
        const bool walked = walkChain();
        check.records = m_records;
        check.receipts = m_receiptRecords;
        check.reprints = m_records - m_receiptRecords;
        if (!walked) {
            check.intact = false;
            check.stopped = true;
            return check;
        }
        checkStates();
        checkUnchainedRows();
        checkPictures();
        if (m_found) {
            check.intact = false;
            check.problem = m_found->text;
        } else if (m_progress && !m_progress(m_total, m_total)) {
            check.intact = false;
            check.stopped = true;
        }
        return check;
    }

private:
    // Every event continues the one before and hashes the rows it names; false when the
    // progress callback stopped the check.
    bool walkChain()
    {
        m_total = SingleValue(m_db, u"SELECT COUNT(*) FROM chain"_s).toLongLong();
        QSqlQuery chain = Select(m_db, u"SELECT seq, kind, record, event, state, job_id, hash "
                                       u"FROM chain ORDER BY seq"_s);
        m_receiptRow = m_receipts.next();
        m_reprintRow = m_reprints.next();
        m_moneyRow = m_money.next();
        QByteArray previous(32, '\0');
        qint64 expected = 1;
        while (NextRow(chain)) {
            const ChainEvent e{chain.value(0).toLongLong(), chain.value(1).toString(),
                               chain.value(2).toLongLong(), chain.value(3).toString(),
                               chain.value(4).toString(),   chain.value(5).toLongLong(),
                               chain.value(6).toByteArray()};
            if (e.seq != expected) {
                m_found = ChainProblem{expected, JournalErrors::ChainEntryMissing(expected), true};
                return true;
            }
            ++expected;
            const std::optional<QByteArray> form = formOf(e);
            if (!form)
                return true;
            if (Hash(previous, *form) != e.hash) {
                m_found = ChainProblem{e.seq, changed(e)};
                return true;
            }
            previous = e.hash;
            if (e.event == RecordEvent) {
                ++m_records;
                if (e.receipt())
                    ++m_receiptRecords;
            }
            if (m_progress && e.seq % ProgressEvery == 0 && !m_progress(e.seq, m_total))
                return false;
        }
        return true;
    }

    // The canonical form the event's hash covers, from the rows as stored; nullopt with the
    // problem found when the rows are not where the event says.
    std::optional<QByteArray> formOf(const ChainEvent &e)
    {
        if (e.event == RecordEvent && e.receipt())
            return receiptForm(e);
        if (e.event == RecordEvent && e.reprint())
            return reprintForm(e);
        if (e.event == RecordEvent && e.money())
            return moneyForm(e);
        if (e.event == SettleEvent && (e.receipt() || e.reprint()))
            return SettleForm(e.receipt() ? ReceiptKind : ReprintKind, e.key, e.state, e.jobId);
        // Only a refund prints a paper of its own, whose job is settled.
        if (e.event == SettleEvent && e.kind == RefundKind)
            return SettleForm(RefundKind, e.key, e.state, e.jobId);
        return problem(e.seq, JournalErrors::ChainEntryChanged(e.seq));
    }

    std::optional<QByteArray> receiptForm(const ChainEvent &e)
    {
        if (e.key <= m_lastReceipt)
            return problem(e.seq, changed(e));
        if (m_receiptRow && m_receipts.number() < e.key)
            return problem(e.seq, JournalErrors::ReceiptAdded(m_receipts.number()));
        if (!m_receiptRow || m_receipts.number() > e.key)
            return problem(e.seq, JournalErrors::ReceiptMissing(e.key));
        if (const std::optional<qint64> stray = m_receipts.strayLines())
            return problem(e.seq, JournalErrors::ReceiptAdded(*stray));
        QByteArray form = m_receipts.recordForm(e.state, e.jobId);
        m_receiptRow = m_receipts.next();
        m_lastReceipt = e.key;
        return form;
    }

    std::optional<QByteArray> reprintForm(const ChainEvent &e)
    {
        if (e.key <= m_lastReprint)
            return problem(e.seq, changed(e));
        if (m_reprintRow && m_reprints.id() < e.key) {
            return problem(e.seq,
                           JournalErrors::ReprintAdded(m_reprints.receipt(), m_reprints.id()));
        }
        if (!m_reprintRow || m_reprints.id() > e.key)
            return problem(e.seq, JournalErrors::ReprintMissing(e.key));
        QByteArray form = m_reprints.recordForm(e.state, e.jobId);
        m_reprintRow = m_reprints.next();
        m_lastReprint = e.key;
        return form;
    }

    std::optional<QByteArray> moneyForm(const ChainEvent &e)
    {
        if (e.key <= m_lastMoney)
            return problem(e.seq, changed(e));
        if (m_moneyRow && m_money.id() < e.key) {
            return problem(e.seq, JournalErrors::MoneyRecordAdded(m_money.kind(), m_money.id(),
                                                                  m_money.receipt()));
        }
        if (!m_moneyRow || m_money.id() > e.key)
            return problem(e.seq, JournalErrors::MoneyRecordMissing(e.kind, e.key));
        if (const std::optional<qint64> stray = m_money.strayLines())
            return problem(e.seq, JournalErrors::MoneyRecordAdded(RefundKind, *stray, 0));
        QByteArray form = m_money.recordForm(MoneyKindOf(e.kind), e.state, e.jobId);
        m_moneyRow = m_money.next();
        m_lastMoney = e.key;
        return form;
    }

    // A row's state and job id are those of its last event, up to the first problem found.
    void checkStates()
    {
        if (m_found && m_found->eventMissing)
            return;
        QSqlQuery states = Select(m_db, uR"(SELECT seq, kind, record, receipt FROM (
            SELECT c.seq AS seq, c.kind AS kind, c.record AS record, r.number AS receipt,
                c.state AS chained_state, c.job_id AS chained_job, r.state AS state,
                r.job_id AS job_id
            FROM receipts AS r JOIN chain AS c ON c.seq = (SELECT MAX(seq) FROM chain
                WHERE kind = 'receipt' AND record = r.number)
            UNION ALL
            SELECT c.seq, c.kind, c.record, p.receipt, c.state, c.job_id, p.state, p.job_id
            FROM reprints AS p JOIN chain AS c ON c.seq = (SELECT MAX(seq) FROM chain
                WHERE kind = 'reprint' AND record = p.id)
            UNION ALL
            SELECT c.seq, c.kind, c.record, m.receipt, c.state, c.job_id, m.state, m.job_id
            FROM money AS m JOIN chain AS c ON c.seq = (SELECT MAX(seq) FROM chain
                WHERE kind = m.kind AND record = m.id))
            WHERE (chained_state IS NOT state OR chained_job IS NOT job_id) AND seq < ?
            ORDER BY seq LIMIT 1)"_s,
                                  {m_found ? m_found->seq : PastTheChain});
        if (NextRow(states)) {
            const qint64 key = states.value(2).toLongLong();
            const qint64 receipt = states.value(3).toLongLong();
            const QString kind = states.value(1).toString();
            m_found = ChainProblem{states.value(0).toLongLong(),
                                   kind == ReceiptKind ? JournalErrors::ReceiptChanged(key)
                                   : kind == ReprintKind
                                       ? JournalErrors::ReprintChanged(receipt, key)
                                       : JournalErrors::MoneyRecordChanged(kind, key, receipt)};
        }
    }

    // Rows no event names: those the walk left behind.
    void checkUnchainedRows()
    {
        if (m_found)
            return;
        if (m_receiptRow) {
            m_found = ChainProblem{PastTheChain, JournalErrors::ReceiptAdded(m_receipts.number())};
        } else if (const std::optional<qint64> stray = m_receipts.strayLines()) {
            m_found = ChainProblem{PastTheChain, JournalErrors::ReceiptAdded(*stray)};
        } else if (m_reprintRow) {
            m_found = ChainProblem{
                PastTheChain, JournalErrors::ReprintAdded(m_reprints.receipt(), m_reprints.id())};
        } else if (m_moneyRow) {
            m_found = ChainProblem{
                PastTheChain,
                JournalErrors::MoneyRecordAdded(m_money.kind(), m_money.id(), m_money.receipt())};
        } else if (const std::optional<qint64> stray = m_money.strayLines()) {
            m_found = ChainProblem{PastTheChain,
                                   JournalErrors::MoneyRecordAdded(RefundKind, *stray, 0)};
        }
    }

    // Each picture's bytes hash to its key.
    void checkPictures()
    {
        if (m_found)
            return;
        QSqlQuery pictures = Select(m_db, u"SELECT hash, data FROM pictures ORDER BY hash"_s);
        while (!m_found && NextRow(pictures)) {
            const QString hash = pictures.value(0).toString();
            const QByteArray bytes = pictures.value(1).toByteArray();
            if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != hash)
                m_found = ChainProblem{PastTheChain, JournalErrors::PictureChanged(hash)};
        }
    }

    QString changed(const ChainEvent &e) const
    {
        if (e.receipt())
            return JournalErrors::ReceiptChanged(e.key);
        if (e.reprint())
            return reprintProblem(m_db, e.key);
        if (e.money())
            return moneyProblem(m_db, e.kind, e.key);
        return JournalErrors::ChainEntryChanged(e.seq);
    }

    std::nullopt_t problem(qint64 seq, const QString &text)
    {
        m_found = ChainProblem{seq, text};
        return std::nullopt;
    }

    const QSqlDatabase &m_db;
    const Progress &m_progress;
    ReceiptRows m_receipts;
    ReprintRows m_reprints;
    MoneyRows m_money;
    bool m_receiptRow = false;
    bool m_reprintRow = false;
    bool m_moneyRow = false;
    qint64 m_lastReceipt = 0;
    qint64 m_lastReprint = 0;
    qint64 m_lastMoney = 0;
    qint64 m_total = 0;
    qint64 m_records = 0;
    qint64 m_receiptRecords = 0;
    std::optional<ChainProblem> m_found;
};

} // namespace

ChainCheck
Journal::verifyChain(const std::function<bool(qint64 done, qint64 total)> &progress) const
{
    return snapshotRead([&](const QSqlDatabase &db) { return ChainChecker(db, progress).run(); });
}
