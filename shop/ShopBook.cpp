/*
 * Answers receipt-book queries from the shop server over the one connection opened at
 * construction, reshaping results into the book's own types.
 */
#include "ShopBook.h"

#include "ShopReports.h"

ShopBook::ShopBook(const QMap<QString, QString> &server, int till)
    : m_server(server)
    , m_database(server, till)
{}

ShopBook::~ShopBook() = default;

OpenBook ShopBook::opener() const
{
    // Copies the settings and till number instead of capturing `this`, so the function can outlive
    // this book; each call opens a separate connection and throws XpError if that fails.
    return [server = m_server, till = m_database.till()] {
        return std::make_unique<ShopBook>(server, till);
    };
}

QList<DayRow> ShopBook::dayRows(QDate day) const
{
    return ShopDayRows(m_database, day);
}

std::optional<ShownReceipt> ShopBook::receipt(const ReceiptRef &ref) const
{
    const std::optional<QString> text = ShopPrintedText(m_database, ref);
    if (!text)
        return std::nullopt;
    return ShownReceipt{*text, {}};
}

std::optional<QByteArray> ShopBook::picture(const QString &) const
{
    return std::nullopt;
}

BookDaySummary ShopBook::summary(QDate day) const
{
    const ShopDaySummary summary = ShopSummaryOf(m_database, day);
    return {summary.tills, summary.shop};
}

QByteArray ShopBook::exportCsv(QDate from, QDate to) const
{
    return ExportShopCsv(m_database, from, to);
}

BookCheck ShopBook::verify(const BookProgress &progress) const
{
    BookCheck check;
    const std::optional<QStringList> problems = m_database.verify(progress);
    // No value means `progress` returned false: problems found until then are dropped, so an empty
    // list means no findings only if `stopped` is false.
    check.stopped = !problems;
    check.problems = problems.value_or(QStringList());
    return check;
}

std::function<void()> ShopBook::interrupter() const
{
    // Holds a shared pointer, keeping the line object alive after this book is gone.
    return [line = m_database.line()] { line->cut(); };
}
