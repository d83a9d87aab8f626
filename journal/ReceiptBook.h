#pragma once

// A book of receipts as the journal window reads it: this till's journal (TillBook), or the
// shop's server with every till's (shop/ShopBook.h). The window talks to this interface alone,
// whichever it shows.
//
// Every read is a plain function returning plain rows; none leaves a query open between calls.
// A book's connection serves the thread that opened it, so a read that is to run on a worker
// thread runs on a book of its own, opened there through opener().

#include "DayReport.h"
#include "Journal.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A receipt as a book shows it.
struct ShownReceipt
{
    QString printedText;
    // Its reprints, oldest first, unprinted ones left out; the shop's book leaves them to
    // their till and gives none.
    QList<ReprintRecord> reprints;

    bool operator==(const ShownReceipt &) const = default;
};

// What a check of a book's records found.
struct BookCheck
{
    bool stopped = false; // the progress callback returned false
    QStringList problems; // the user's texts, the first per journal; empty when all is intact
    std::optional<qint64> records; // the records checked, where the book counts them
    qint64 receipts = 0;           // of them, receipts
    qint64 reprints = 0;           // and reprints

    bool intact() const { return !stopped && problems.isEmpty(); }
};

class ReceiptBook;

// Opens a book of the same records with a connection of its own, on the calling thread.
using OpenBook = std::function<std::unique_ptr<ReceiptBook>()>;
// How far a long read is: called now and then with the work done and the whole; returning
// false stops the read.
using BookProgress = std::function<bool(qint64 done, qint64 total)>;

class ReceiptBook
{
public:
    virtual ~ReceiptBook() = default;

    // Opens this book again, on whichever thread calls the opener; the opener holds what it
    // needs by value, so it may be called while this book is in use, or after it is gone.
    virtual OpenBook opener() const = 0;

    // The day's receipts but unprinted ones, in the book's order.
    virtual QList<DayRow> dayRows(QDate day) const = 0;
    // nullopt when the book has no such receipt.
    virtual std::optional<ShownReceipt> receipt(const ReceiptRef &ref) const = 0;
    // The PNG bytes of a picture its receipts printed, by hash; nullopt when the book has none
    // such (the shop's keeps no pictures: their lines show in their place).
    virtual std::optional<QByteArray> picture(const QString &hash) const = 0;
    virtual BookDaySummary summary(QDate day) const = 0;
    // The receipts of the days as CSV (Journal::exportCsv; the shop's with the till first).
    // Throws XpError (JournalErrors::NoReceiptsToExport) when the days hold none.
    virtual QByteArray exportCsv(QDate from, QDate to) const = 0;
    // Checks that every record is as its till wrote it (Journal::verifyChain).
    virtual BookCheck verify(const BookProgress &progress = {}) const = 0;

    // Whether a read may wait long on something distant (a server): the window then reads it on
    // a worker thread, through opener().
    virtual bool distant() const { return false; }
    // Ends a read under way at once, from any thread (it throws); empty where there is none to
    // end.
    virtual std::function<void()> interrupter() const { return {}; }
};
