#pragma once

#include "ShopDatabase.h"

#include "journal/ReceiptBook.h"

#include <QMap>
#include <QString>

// The shop's server as a book of receipts: every till's records there, each receipt named by
// its till and number. The server keeps no pictures, and leaves reprints to their till.
class ShopBook final : public ReceiptBook
{
public:
    // Connects to the server (ShopDatabase), waiting for it up to its timeout; throws XpError.
    // `till` is this till's number, which the connection names itself by.
    ShopBook(const QMap<QString, QString> &server, int till);
    ~ShopBook() override;

    OpenBook opener() const override;
    QList<DayRow> dayRows(QDate day) const override;
    std::optional<ShownReceipt> receipt(const ReceiptRef &ref) const override;
    std::optional<QByteArray> picture(const QString &hash) const override;
    BookDaySummary summary(QDate day) const override;
    QByteArray exportCsv(QDate from, QDate to) const override;
    // The server checks every till's chain itself (ShopDatabase::verify), a piece at a time,
    // with the progress after each.
    BookCheck verify(const BookProgress &progress = {}) const override;
    bool distant() const override { return true; }
    std::function<void()> interrupter() const override;

private:
    QMap<QString, QString> m_server;
    ShopDatabase m_database;
};
