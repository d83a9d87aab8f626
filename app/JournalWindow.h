#pragma once

// The receipt journal window: a day's receipts, the printed text of the selected one, its
// reprint, the day's summary, the CSV export of a range of days and the check that the journal
// is as the program wrote it.
//
// The window reads the journal itself; printing is the main window's business, reached
// through JournalActions, which records what it prints. Errors are XpError exceptions, shown
// in the standard error box by the guard every handler runs in.

#include "journal/Journal.h"
#include "receipt/DaySummary.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QImage>

#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class ReceiptView;

struct JournalActions
{
    std::function<void(qint64 number)> reprint;  // the main window prints and records it
    std::function<void(QDate day)> printSummary; // the main window prints the day summary
    std::function<QString()> merchantName;       // for the summary shown in the window
};

// The journal's figures for `day` as the summary receipt takes them; the margins are "0" (no
// prefix, no blank units) for the caller to replace with the window's boxes.
DaySummaryInput DaySummaryFor(const DaySummary &summary, QDate day, const QString &merchantName);

class JournalWindow : public QDialog
{
    Q_OBJECT

public:
    // Shows today. The window reads `journal` while it lives: destroy it before the journal.
    JournalWindow(Journal &journal, JournalActions actions, QWidget *parent = nullptr);
    ~JournalWindow() override;

    QDate day() const;
    // Shows another day, its newest receipt selected.
    void setDay(QDate day);
    // Reads the shown day again, keeping the selected receipt selected (the newest one when
    // nothing was selected), e.g. after the main window printed.
    void refresh();

private:
    // The constructor's steps.
    void createWidgets();
    void layOutWidgets();
    void connectWidgets();
    void loadFirstDay();

    void loadDay(std::optional<qint64> select);
    void fitColumns();
    std::optional<qint64> selectedNumber() const;
    void showSelected();
    QHash<QString, QImage> printedPictures(const QString &text, int dots) const;
    void updateButtons();

    void reprintClicked();
    void summaryClicked();
    void exportClicked();
    void verifyClicked();

    Journal &m_journal;
    JournalActions m_actions;
    QSqlQueryModel *m_model = nullptr;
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
