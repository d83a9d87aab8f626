#pragma once

// The main window of the receipt program.
//
// Data flow: the window's controls hold the receipt being built. Each handler reads its
// controls, hands the texts to the core (entry/ for goods entry, receipt/ for the receipt text,
// settings/ for printerset.ini) and writes the results back. The print command saves the
// settings file, composes the whole receipt and sends it to the default printer as one job,
// recorded in the receipt journal (journal/, through Printing) when CUPS holds it. The menu
// bar adds the preview, the printer set-up (its choice kept in the settings file), the journal
// window, reprints and the about box around that content, which keeps its 498 x 662 layout.
// Those commands are loaded at the first of them
// (PrintCommands), so that start-up needs no printer or database library. The ProductCatalogue and
// the print font record are the only state outside the controls besides the settings store
// (SettingsStore): what the settings file holds that no control shows (the receipt printer and its
// paper, what a receipt carries, the shop's server) is there, shared with the print commands,
// which read it when they need it; the printer set-up and the receipt content dialog change it
// by a save. Errors are XpError exceptions carrying the user's message; every handler runs inside
// one guard that shows them in the standard error box.

#include "app/PrintCommandsLoader.h"
#include "base/GoodsLine.h"
#include "entry/ProductCatalogue.h"
#include "entry/ProductSearch.h"
#include "settings/FontString.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class MainWindow;
}

class DatePicker;
class GoodsGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class SuggestionList;
struct ReceiptInput;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // files: where printerset.ini is read from and saved to (see ChooseSettingsFiles).
    explicit MainWindow(const SettingsFiles &files = DefaultSettingsFiles(),
                        QWidget *parent = nullptr);
    // One settings file, read and saved in place.
    explicit MainWindow(const QString &settingsPath, QWidget *parent = nullptr);
    ~MainWindow() override;

    static SettingsFiles DefaultSettingsFiles();

    const ProductCatalogue &catalogue() const { return m_catalogue; }
    const FontRecord &printFont() const { return m_printFont; }
    const SettingsFiles &settingsFiles() const { return m_settings.files(); }
    // receipts.db, beside the file the settings are saved to.
    QString journalPath() const { return m_journalPath; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The constructor's steps, in order.
    void setUpControls();
    void setUpTyping();
    void connectCommands();
    void connectMenu();
    void startUp();
    void settleUnfinishedPrints();

    // A slot that runs `handler` inside the error guard.
    std::function<void()> guarded(void (MainWindow::*handler)());
    // The print and journal commands, loaded at the first of them.
    PrintCommands &printing();

    // Goods entry.
    void showLastPrice();      // the product's last unit price into the price box
    void amountFromQuantity(); // typed quantity -> amount
    void quantityFromAmount(); // typed amount -> quantity
    void addGoodsLine();
    void clearGoods();
    // Enter along the goods entry: product -> unit price (skipped when the price came from the
    // catalogue) -> quantity -> 添加, then back in the product box.
    void enterInProduct();
    void enterInPrice();
    void offerProducts();
    void focusBox(QWidget *box);
    // Enter in a goods-entry box after a barcode scanner typed a code into it: the code is
    // taken out of the box and its product added once; true when there was a code.
    bool takeScannedCode(QLineEdit *box);
    void addScanned(const QString &code);
    void enterInFigure(QLineEdit *box);

    // The print command and the print font.
    void printReceipt();
    void chooseFont();

    // Moves the invoice date to a new day while it still shows the day it was set to.
    void followToday();

    void loadSettings();
    // Saves what the controls show with the rest of the settings, changed by `change` first;
    // nothing of it is kept when the save fails.
    void saveSettings(const std::function<void(Settings &)> &change = {});

    // Menu commands.
    void openPreview();
    void editReceiptContent();
    void editCounterSettings();
    void manageProducts();
    void showProducts(const Products &products, const Barcodes &barcodes);
    void setUpPrinter();
    void openJournal();
    void reprintLast();
    void closeShift();
    void showAbout();

    ReceiptInput receiptInput() const;
    EscPosOptions escposOptions() const;
    // What the till's money papers print with now.
    CounterContext counterContext() const;
    // The same goods right after a print: true when the cashier chose a copy of it, which has
    // printed then.
    bool printedCopy();
    void printDaySummary(QDate day);

    void setPrintFont(const FontRecord &font);
    // The three margin boxes.
    Margins margins() const;
    void setMargins(const Margins &margins);
    // The settings with what the controls show now.
    Settings currentSettings() const;
    // Shows the settings' lists, print font, margins and merchant's texts.
    void applySettings(const Settings &s);

    // The controls by what they are for; the layout's names stay their object names
    // (docs/control-names.md).
    DatePicker *invoiceDateEdit() const;
    QComboBox *operatorBox() const;
    QLineEdit *merchantNameEdit() const;
    QLineEdit *addressEdit() const;
    QLineEdit *phoneEdit() const;
    QLineEdit *closingWordsEdit() const;
    QComboBox *productBox() const;
    QLineEdit *unitPriceEdit() const;
    QLineEdit *quantityEdit() const;
    QLineEdit *amountEdit() const;
    QPushButton *addButton() const;
    QPushButton *printButton() const;
    QPushButton *clearButton() const;
    QLineEdit *totalEdit() const;
    QLineEdit *fontSampleEdit() const;
    QPushButton *fontButton() const;
    QLineEdit *blankBeforeEdit() const;
    QLineEdit *blankAfterEdit() const;
    QLineEdit *leadingSpacesEdit() const;
    GoodsGrid *goodsGrid() const;

    std::unique_ptr<Ui::MainWindow> ui;
    ProductCatalogue m_catalogue;
    ProductSearch m_productSearch;
    SuggestionList *m_productSuggestions = nullptr;
    FontRecord m_printFont;
    // Before the print commands, which read it until they go.
    SettingsStore m_settings;
    // Receipts a previous run left sending are settled once the window has been painted.
    bool m_settleAfterPaint = false;
    QString m_journalPath;
    std::unique_ptr<PrintCommands> m_printing;
    // The last receipt printed and the goods it had, until the goods change: 打印 on them
    // again offers a copy.
    struct LastPrint
    {
        qint64 number = 0;
        GoodsLines lines;
        QString total;
    };
    std::optional<LastPrint> m_lastPrint;
    bool m_centred = false;
    // The day the date box was set to by the program; a date the cashier picks stays.
    QDate m_dateSetTo;
};
