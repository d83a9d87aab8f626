#pragma once

// What the journal gives a copy of itself elsewhere (the shop server, shop/): the hash chain's
// events, oldest first, with the rows their 'record' events wrote, as stored. Each row's state
// and job id are those at writing, as its event has them; 'settle' events bring the later ones.
//
// One struct per table, its fields named as the table's columns. A new kind of record adds its
// row here, its read beside the others in JournalSync.cpp, and its insert on the server.

#include <QByteArray>
#include <QList>
#include <QString>

// An event of the chain (JournalChain.h).
struct SyncEvent
{
    qint64 seq = 0;
    QString kind;      // "receipt", "reprint", or a money record's kind ("sale", "void"...)
    qint64 record = 0; // the receipt's number, the reprint's or the money record's id
    QString event;     // "record" or "settle"
    QString state;
    qint64 jobId = 0;
    QByteArray hash; // 32 bytes

    bool operator==(const SyncEvent &) const = default;
};

// A receipt's row; the day is "yyyy-MM-dd", the time "HH:mm:ss", as the journal keeps them.
struct SyncReceipt
{
    qint64 number = 0;
    QString day;
    QString time;
    QString queue;
    QString operatorName;
    QString merchant;
    QString total;
    qint64 totalFen = 0;
    qint64 lineCount = 0;
    QString printedText;
    QString jobTitle;
    QString state;
    qint64 jobId = 0;

    bool operator==(const SyncReceipt &) const = default;
};

struct SyncGoodsLine
{
    qint64 receipt = 0;
    qint64 position = 0;
    QString product;
    QString unitPrice;
    QString quantity;
    QString amount;

    bool operator==(const SyncGoodsLine &) const = default;
};

struct SyncReprint
{
    qint64 id = 0;
    qint64 receipt = 0;
    QString day;
    QString time;
    QString queue;
    QString jobTitle;
    QString state;
    qint64 jobId = 0;

    bool operator==(const SyncReprint &) const = default;
};

// A money record's row (MoneyRecords.h); columns a kind does not use hold 0 or "".
struct SyncMoney
{
    qint64 id = 0;
    QString kind;
    qint64 receipt = 0;
    QString day;
    QString time;
    QString operatorName;
    QString method;
    qint64 amountFen = 0;
    qint64 tenderedFen = 0;
    qint64 changeFen = 0;
    qint64 copies = 0;
    qint64 floatFen = 0;
    qint64 countedFen = 0;
    QString reason;
    QString queue;
    QString printedText;
    QString jobTitle;
    QString state;
    qint64 jobId = 0;

    bool operator==(const SyncMoney &) const = default;
};

struct SyncRefundLine
{
    qint64 refund = 0;
    qint64 position = 0;
    qint64 line = 0;
    QString quantity;
    qint64 amountFen = 0;

    bool operator==(const SyncRefundLine &) const = default;
};

// A batch of events with the rows of its 'record' events (goods lines in their receipt's order
// and by position).
struct JournalEvents
{
    QList<SyncEvent> events;
    QList<SyncReceipt> receipts;
    QList<SyncGoodsLine> goodsLines;
    QList<SyncReprint> reprints;
    QList<SyncMoney> money;            // in the order of their events
    QList<SyncRefundLine> refundLines; // by refund, then position
};
