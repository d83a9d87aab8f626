/*
 * Builds the sentences the user is shown when the journal cannot be opened or used, when the hash
 * chain check finds a problem, or when a void, refund or export is turned down. The functions only
 * return text and keep no state: the caller throws it, as the opening code does, or stores it as
 * the check's result. A sentence is looked up in the translations first and its values are filled
 * in afterwards, so a translation may put the placeholders in another order. Money records take
 * one step more, as their name is a translated phrase of its own, set into the sentence around it.
 */
#include "JournalErrors.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace JournalErrors {

namespace {

// A relative path is resolved against the current directory, so the user sees where the file
// really is.
QString full(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// The context here must be the same word as in the QT_TRANSLATE_NOOP marks, which only let the
// translation tools collect the literals; with another context the lookup finds nothing and the
// English source is returned.
QString translated(const char *source)
{
    return QCoreApplication::translate("JournalErrors", source);
}

} // namespace

QString UnableToRead(const QString &path)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "Unable to read %1")).arg(full(path));
}

// Chosen for SQLite's busy and locked codes, so another copy of this program holding the lock
// gives this text too.
QString InUse(const QString &path)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "The receipt journal %1 is in use by another program"))
        .arg(full(path));
}

QString NewerVersion(const QString &path, int version, int known)
{
    return translated(
               QT_TRANSLATE_NOOP("JournalErrors",
                                 "The receipt journal %1 was written by a newer version of this "
                                 "program (journal version %2; this version knows up to %3)"))
        .arg(full(path))
        .arg(version)
        .arg(known);
}

QString NotAJournal(const QString &path)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "%1 is not a receipt journal"))
        .arg(full(path));
}

QString Damaged(const QString &path)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "The receipt journal %1 is damaged"))
        .arg(full(path));
}

QString CannotSetAside(const QString &path, const QString &aside)
{
    // Both paths go in with one arg call, which fills the two places in a single pass: a "%2"
    // inside the first path stays as it is.
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "The receipt journal %1 could not be moved to %2"))
        .arg(full(path), full(aside));
}

QString NoSuchReceipt(const QString &path, qint64 number)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "There is no receipt number %1 in the receipt journal %2"))
        .arg(number)
        .arg(full(path));
}

// Names no path, since the driver is looked for before the file is touched.
QString DriverMissing()
{
    return translated(QT_TRANSLATE_NOOP(
        "JournalErrors", "The SQLite driver of Qt is missing (package libqt6sql6-sqlite)"));
}

QString NoReceiptsToExport(QDate from, QDate to)
{
    const QString format = QStringLiteral("yyyy/MM/dd");
    // A range of one day gets a sentence with one date: from and to both 5 March 2024 give "on
    // 2024/03/05".
    if (from == to) {
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "There are no receipts on %1"))
            .arg(from.toString(format));
    }
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "There are no receipts from %1 to %2"))
        .arg(from.toString(format), to.toString(format));
}

QString ReceiptChanged(qint64 number)
{
    return translated(
               QT_TRANSLATE_NOOP("JournalErrors", "Receipt %1 was changed after it was recorded."))
        .arg(number);
}

QString ReceiptMissing(qint64 number)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "Receipt %1 is missing from the receipt journal."))
        .arg(number);
}

// Also used for goods lines without a receipt row; the number is then the one those lines carry.
QString ReceiptAdded(qint64 number)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "Receipt %1 was added to the receipt journal outside "
                                        "this program."))
        .arg(number);
}

QString ReprintChanged(qint64 receipt, qint64 id)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "A reprint of receipt %1 (id %2) was changed after it "
                                        "was recorded."))
        .arg(receipt)
        .arg(id);
}

// Only the id can be given: the receipt's number stood in the reprint's row, which is gone.
QString ReprintMissing(qint64 id)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "A reprint (id %1) is missing from the receipt journal."))
        .arg(id);
}

QString ReprintAdded(qint64 receipt, qint64 id)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "A reprint of receipt %1 (id %2) was added to the "
                                        "receipt journal outside this program."))
        .arg(receipt)
        .arg(id);
}

// The number is the one the walk expected: with entries 1, 2 and 4 left, it is 3.
QString ChainEntryMissing(qint64 seq)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "Entry %1 of the receipt journal's history is missing."))
        .arg(seq);
}

QString ChainEntryChanged(qint64 seq)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "Entry %1 of the receipt journal's history was changed."))
        .arg(seq);
}

QString PictureChanged(const QString &hash)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "The picture %1 in the receipt journal was changed after "
                                        "it was recorded."))
        .arg(hash);
}

namespace {

// What the check calls a money record, by its kind's word; with its receipt where known.
QString moneyRecordName(const QString &kind, qint64 id, qint64 receipt)
{
    const bool sale = kind == QLatin1StringView("sale");
    const bool voided = kind == QLatin1StringView("void");
    const bool refund = kind == QLatin1StringView("refund");
    // Receipt 0 stands for "not known" and falls through to the names with the id alone below.
    if (receipt != 0 && sale) {
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "The payment of receipt %1 (id %2)"))
            .arg(receipt)
            .arg(id);
    }
    if (receipt != 0 && voided) {
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "The void of receipt %1 (id %2)"))
            .arg(receipt)
            .arg(id);
    }
    if (receipt != 0 && refund) {
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "A refund of receipt %1 (id %2)"))
            .arg(receipt)
            .arg(id);
    }
    if (sale)
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "A payment record (id %1)")).arg(id);
    if (voided)
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "A void (id %1)")).arg(id);
    if (refund)
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "A refund (id %1)")).arg(id);
    if (kind == QLatin1StringView("shift"))
        return translated(QT_TRANSLATE_NOOP("JournalErrors", "Shift close %1")).arg(id);
    // A row's kind is text from the file and may be any word, so an unknown one is shown as it
    // stands. It is filled in last, so a placeholder in it is not replaced.
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "Record %1 of kind %2")).arg(id).arg(kind);
}

} // namespace

QString MoneyRecordChanged(const QString &kind, qint64 id, qint64 receipt)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "%1 was changed after it was recorded."))
        .arg(moneyRecordName(kind, id, receipt));
}

QString MoneyRecordMissing(const QString &kind, qint64 id)
{
    // The chain's event holds just the kind and id, hence receipt 0: refund 12 gives "A refund (id
    // 12) is missing from the receipt journal."
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "%1 is missing from the receipt journal."))
        .arg(moneyRecordName(kind, id, 0));
}

// For refund lines without a record the check passes receipt 0 and the id those lines carry.
QString MoneyRecordAdded(const QString &kind, qint64 id, qint64 receipt)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "%1 was added to the receipt journal outside this "
                                        "program."))
        .arg(moneyRecordName(kind, id, receipt));
}

QString AlreadyVoid(qint64 number)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "Receipt %1 is void already: it cannot be voided or "
                                        "refunded again."))
        .arg(number);
}

QString VoidAfterRefund(qint64 number)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "Goods of receipt %1 were refunded already: refund the "
                                        "rest of its goods instead of voiding it."))
        .arg(number);
}

QString NothingToRefund()
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "Choose the goods to refund."));
}

QString RefundTooLarge(qint64 number, const QString &product)
{
    // The lowest placeholder is filled first, wherever it stands in the sentence: the number goes
    // to %1 and the product to %2.
    return translated(QT_TRANSLATE_NOOP("JournalErrors",
                                        "The refund of %2 is more than receipt %1 sold of it, "
                                        "counting earlier refunds."))
        .arg(number)
        .arg(product);
}

QString NoSuchGoodsLine(qint64 number, qint64 line)
{
    return translated(QT_TRANSLATE_NOOP("JournalErrors", "Receipt %1 has no goods line %2."))
        .arg(number)
        .arg(line + 1);
}

} // namespace JournalErrors
