#pragma once

// The receipt journal window: a day's receipts, the printed text of the selected one, its
// reprint, the day's summary, the CSV export of a range of days and the check that the journal
// is as the program wrote it. With the shop's server it shows the same of every till (全店),
// and how this till's copy to the server stands.
//
// The window shows a book of receipts (ReceiptBook): this till's journal (TillBook), or the
// shop's server (ShopBook), opened while the shop is shown. Both are read through the one
// interface, into plain rows; what differs between them for the window (what the main window
// may do with their receipts, a few words) is chosen once, with the book. Printing is the main
// window's business, reached through JournalActions, which records what it prints. Errors are
// XpError exceptions, shown in the standard error box by the guard every handler runs in.

#include "commands/PrintCommands.h"
#include "journal/Journal.h"
#include "journal/ReceiptBook.h"
#include "journal/TillBook.h"
#include "receipt/DaySummary.h"
#include "shop/ShopSync.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QMap>

#include <memory>
#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class DayTableModel;
class ReceiptView;

// The shop's server, for the window's view of every till; without it the window shows this
// till's journal alone.
struct ShopAccess
{
    QMap<QString, QString> server; // libpq's keywords (ShopDatabase)
    int till = 0;
    ShopSync *sync = nullptr; // this till's copy to the server, for its state; may be null

    bool enabled() const { return !server.isEmpty() && till != 0; }
};

// The journal's figures for `day` as the summary receipt takes them; the margins are "0" (no
// prefix, no blank units) for the caller to replace with the window's boxes.
DaySummaryInput DaySummaryFor(const DaySummary &summary, QDate day, const QString &merchantName);
// The shop's day as the window shows it: each till's summary under its number, then the
// shop's, each as the summary receipt lays it out, with the reprints made that day.
QString ShopSummaryText(const BookDaySummary &summary, QDate day, const QString &merchantName);
// How the till's copy to the shop server stands, in a line.
QString SyncStateText(const ShopSyncState &state);

class JournalWindow : public QDialog
{
    Q_OBJECT

public:
    // Shows today, of this till. The window reads `journal` while it lives: destroy it before
    // the journal, and before `shop.sync`.
    JournalWindow(Journal &journal, JournalActions actions, QWidget *parent = nullptr,
                  ShopAccess shop = {});
    ~JournalWindow() override;

    QDate day() const;
    // Shows another day, its newest receipt selected.
    void setDay(QDate day);
    // Reads the shown day again, keeping the selected receipt selected (the newest one when
    // nothing was selected), e.g. after the main window printed.
    void refresh();

private:
    // What the window does with the book it shows, beside reading it; chosen with the book.
    struct Shown
    {
        const ReceiptBook *book = nullptr;
        // The main window's actions on the book's receipts: this till's own only.
        JournalActions actions;
        const char *exportFileName = nullptr;
        QString (*summaryText)(const BookDaySummary &, QDate day, const QString &merchant)
            = nullptr;
        // What the check says when every record is intact.
        QString (*intactText)(const BookCheck &) = nullptr;
        // For a distant book (the shop's), in place of `book`: each read opens it on a worker.
        OpenBook open;
    };

    // The constructor's steps.
    void createWidgets();
    void layOutWidgets();
    void connectWidgets();
    void loadFirstDay();

    // Shows every till's records (the shop's book opened), or this till's again; a server
    // that cannot be reached is said, and the window stays with this till's.
    void setShopShown(bool shown);
    Shown tillShown() const;
    Shown shopShown() const;
    OpenBook shownOpener() const;
    // What `read(book)` returns of the shown book: this till's read at once, the shop's on a
    // worker thread behind a progress dialog with Cancel (BookWork.h).
    template<typename Read>
    auto readShown(Read &&read);
    void loadDay(std::optional<ReceiptRef> select);
    void fitColumns();
    std::optional<ReceiptRef> selectedRef() const;
    void showSelected();
    QHash<QString, QImage> printedPictures(const QString &text, int dots) const;
    void updateButtons();

    void reprintClicked();
    void summaryClicked();
    void exportClicked();
    void verifyClicked();

    JournalActions m_actions;
    ShopAccess m_shopAccess;
    TillBook m_tillBook;
    QString m_journalPath;
    Shown m_shown;
    DayTableModel *m_model = nullptr;
    QRadioButton *m_tillButton = nullptr;
    QRadioButton *m_shopButton = nullptr;
    QLabel *m_syncState = nullptr;
    QDateEdit *m_dayPicker = nullptr;
    QTableView *m_table = nullptr;
    ReceiptView *m_text = nullptr;
    QLabel *m_reprintNote = nullptr;
    QPushButton *m_reprintButton = nullptr;
    QPushButton *m_summaryButton = nullptr;
    QDateEdit *m_exportFrom = nullptr;
    QDateEdit *m_exportTo = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_verifyButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};
