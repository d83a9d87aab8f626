#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "platform/Desktop.h"
#include "entry/GoodsEntry.h"
#include "base/Conversions.h"
#include "entry/Tender.h"
#include "platform/KeyboardHabits.h"
#include "platform/CounterSettingsDialog.h"
#include "platform/PaymentDialog.h"
#include "platform/SuggestionList.h"
#include "app/ProductsDialog.h"
#include "settings/FontMapping.h"
#include "receipt/Receipt.h"
#include "receipt/ReceiptPicture.h"
#include "settings/SettingsLocation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The window's texts besides its layout's (MainWindow.ui), shown through tr().
constexpr const char *StartUpQuestion
    = QT_TRANSLATE_NOOP("MainWindow", "您想到墨梭软件工作室官网下载最新软件吗？");
constexpr const char *GridFullMessage = QT_TRANSLATE_NOOP("MainWindow", "数量超过最大量");
constexpr const char *ClearQuestion = QT_TRANSLATE_NOOP("MainWindow", "是否清除数据？");
constexpr const char *CopyQuestion
    = QT_TRANSLATE_NOOP("MainWindow", "这些商品刚打印过（小票号 %1）。是否打印这张小票的副本？\n"
                                      "选“否”则记为一笔新的销售。");
constexpr const char *NoReceiptYet = QT_TRANSLATE_NOOP("MainWindow", "小票记录中还没有小票。");
constexpr const char *UnknownBarcode
    = QT_TRANSLATE_NOOP("MainWindow", "条码 %1 不是已知商品的条码，没有添加商品。");
constexpr const char *ReprintedLast = QT_TRANSLATE_NOOP("MainWindow", "已重打第 %1 号小票。");
constexpr const char *AboutTitle = QT_TRANSLATE_NOOP("MainWindow", "关于");
constexpr const char *AboutText = QT_TRANSLATE_NOOP("MainWindow", "%1\n版本 %2\n%3");
constexpr QStringView JournalFileName = u"receipts.db";
// How often the window looks whether the day has changed.
constexpr std::chrono::seconds DayCheckInterval{20};

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    items.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// Appends to a drop-down list without touching what the box shows: Qt would otherwise put
// the first item into an empty box and fire its change handler.
void appendItems(QComboBox *box, const QStringList &items)
{
    if (items.isEmpty())
        return;
    const QString shown = box->currentText();
    const QSignalBlocker blocker(box);
    box->addItems(items);
    if (box->currentText() != shown) {
        box->setCurrentIndex(-1);
        box->setEditText(shown);
    }
}

} // namespace

MainWindow::MainWindow(const QString &settingsPath, QWidget *parent)
    : MainWindow(SettingsFiles{settingsPath, settingsPath}, parent)
{}

MainWindow::MainWindow(const SettingsFiles &files, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_settings(files)
    , m_journalPath(QFileInfo(files.saveTo).absoluteDir().filePath(JournalFileName.toString()))
{
    setUpControls();
    setUpTyping();
    connectCommands();
    connectMenu();
    RunGuarded([this] { startUp(); });
    // A sale starts with its first product: the window opens ready for it.
    productBox()->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setUpControls()
{
    ui->setupUi(this);
    setWindowTitle(ApplicationTitle());
    invoiceDateEdit()->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    fontSampleEdit()->setFont(font());
    // The menu bar in the desktop's menu font, like its menus; the window's font is the form's.
    ui->MainMenu->setFont(QApplication::font("QMenu"));
}

void MainWindow::setUpTyping()
{
    // The boxes offer their own drop-down list only: a completer's pop-up would stay open
    // after typing, take the next click and could change the typed name.
    for (QComboBox *box : {productBox(), operatorBox()})
        box->setCompleter(nullptr);
    const QList<QLineEdit *> oneLineBoxes = {productBox()->lineEdit(),
                                             operatorBox()->lineEdit(),
                                             unitPriceEdit(),
                                             quantityEdit(),
                                             amountEdit(),
                                             totalEdit(),
                                             addressEdit(),
                                             merchantNameEdit(),
                                             phoneEdit(),
                                             closingWordsEdit(),
                                             fontSampleEdit(),
                                             blankBeforeEdit(),
                                             blankAfterEdit(),
                                             leadingSpacesEdit()};
    for (QLineEdit *box : oneLineBoxes) {
        KeepFirstLineOnPaste(box);
        // A line edit cuts its text at 32767 characters by default; a longer text from the
        // settings file would come back cut at the next save.
        box->setMaxLength(std::numeric_limits<int>::max());
    }
    for (QAbstractButton *button : {addButton(), printButton(), clearButton(), fontButton()})
        ClickOnEnter(button);
    m_productSuggestions = new SuggestionList(productBox()->lineEdit(), productBox());
}

std::function<void()> MainWindow::guarded(void (MainWindow::*handler)())
{
    return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
}

void MainWindow::connectCommands()
{
    connect(clearButton(), &QPushButton::clicked, this, guarded(&MainWindow::clearGoods));
    connect(printButton(), &QPushButton::clicked, this, guarded(&MainWindow::printReceipt));
    connect(fontButton(), &QPushButton::clicked, this, guarded(&MainWindow::chooseFont));
    connect(productBox(), &QComboBox::editTextChanged, this, guarded(&MainWindow::showLastPrice));
    connect(quantityEdit(), &QLineEdit::textChanged, this,
            guarded(&MainWindow::amountFromQuantity));
    connect(amountEdit(), &QLineEdit::textChanged, this, guarded(&MainWindow::quantityFromAmount));
    connect(addButton(), &QPushButton::clicked, this, guarded(&MainWindow::addGoodsLine));
    connect(productBox()->lineEdit(), &QLineEdit::returnPressed, this,
            guarded(&MainWindow::enterInProduct));
    connect(unitPriceEdit(), &QLineEdit::returnPressed, this, guarded(&MainWindow::enterInPrice));
    for (QLineEdit *box : {quantityEdit(), amountEdit()}) {
        connect(box, &QLineEdit::returnPressed, this,
                [this, box] { RunGuarded([&] { enterInFigure(box); }); });
    }
    connect(productBox(), &QComboBox::editTextChanged, this, &MainWindow::offerProducts);
    // A window left open past midnight prints the new day, as the journal files it.
    auto *dayTimer = new QTimer(this);
    dayTimer->setObjectName(QStringLiteral("dayTimer"));
    connect(dayTimer, &QTimer::timeout, this, &MainWindow::followToday);
    dayTimer->start(DayCheckInterval);
}

void MainWindow::followToday()
{
    const QDate today = CurrentDesktop().today();
    if (!m_dateSetTo.isValid() || today == m_dateSetTo)
        return;
    if (invoiceDateEdit()->date() == m_dateSetTo)
        invoiceDateEdit()->setDate(today);
    m_dateSetTo = today;
}

void MainWindow::connectMenu()
{
    // The menu's print runs the print button's command, as a click on it would.
    connect(ui->ActionPrint, &QAction::triggered, printButton(), &QPushButton::click);
    connect(ui->ActionPreview, &QAction::triggered, this, guarded(&MainWindow::openPreview));
    connect(ui->ActionPrinterSetup, &QAction::triggered, this, guarded(&MainWindow::setUpPrinter));
    connect(ui->ActionReceiptContent, &QAction::triggered, this,
            guarded(&MainWindow::editReceiptContent));
    connect(ui->ActionCounterSettings, &QAction::triggered, this,
            guarded(&MainWindow::editCounterSettings));
    connect(ui->ActionProducts, &QAction::triggered, this, guarded(&MainWindow::manageProducts));
    connect(ui->ActionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->ActionJournal, &QAction::triggered, this, guarded(&MainWindow::openJournal));
    connect(ui->ActionReprintLast, &QAction::triggered, this, guarded(&MainWindow::reprintLast));
    connect(ui->ActionShiftClose, &QAction::triggered, this, guarded(&MainWindow::closeShift));
    connect(ui->ActionAbout, &QAction::triggered, this, guarded(&MainWindow::showAbout));
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (std::exchange(m_settleAfterPaint, false))
        QTimer::singleShot(0, this, guarded(&MainWindow::settleUnfinishedPrints));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

MainWindow::~MainWindow()
{
    // Children are destroyed after our members; their last signals must not reach us.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

SettingsFiles MainWindow::DefaultSettingsFiles()
{
    return ChooseSettingsFiles(QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

// Once the window is built: the start-up question, the fixed texts, the settings file, today.
void MainWindow::startUp()
{
    if (CurrentDesktop().drawZeroToNine() == 5 && AskYesNoTopmost(tr(StartUpQuestion)))
        OpenWebAddress(WebsiteAddress.toString());

    for (QLineEdit *box : {addressEdit(), merchantNameEdit()}) {
        box->setEnabled(true);
        box->setReadOnly(false);
    }
    for (int line = 1; line <= GoodsLineCount; ++line)
        goodsGrid()->setCell(0, line, QString::number(line));

    loadSettings();

    m_dateSetTo = CurrentDesktop().today();
    invoiceDateEdit()->setDate(m_dateSetTo);

    // A receipt a previous run left half-printed is settled once the window is on the screen,
    // so that loading the print commands never delays its first paint; without a journal there
    // is none, and they stay unloaded.
    m_settleAfterPaint = QFileInfo::exists(m_journalPath);
}

void MainWindow::settleUnfinishedPrints()
{
    printing().settleUnfinished();
}

PrintCommands &MainWindow::printing()
{
    if (!m_printing)
        m_printing = LoadPrintCommands(m_journalPath, m_settings);
    return *m_printing;
}

// ---- Goods entry ----------------------------------------------------------------------------

void MainWindow::showLastPrice()
{
    if (const auto price = m_catalogue.price(productBox()->currentText()))
        unitPriceEdit()->setText(Conversions::FormatMoney(*price));
}

void MainWindow::offerProducts()
{
    // Only what the cashier types is searched, not a name the program put in the box.
    if (!productBox()->hasFocus()) {
        m_productSuggestions->close();
        return;
    }
    const ProductSearch::Found found
        = m_productSearch.find(m_catalogue.entries(), productBox()->currentText());
    m_productSuggestions->offer(found.names, found.byInitials);
}

void MainWindow::focusBox(QWidget *box)
{
    box->setFocus(Qt::TabFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void MainWindow::enterInProduct()
{
    const QString name = productBox()->currentText();
    if (name.isEmpty())
        return;
    if (!m_catalogue.contains(name) && takeScannedCode(productBox()->lineEdit()))
        return;
    const std::optional<double> price = m_catalogue.price(name);
    // The box holds the catalogue's price, as filled in or as typed before ("28" for 28.00).
    double typed = 0;
    const bool priced = price && Conversions::TryStrToFloat(unitPriceEdit()->text(), &typed)
                        && Conversions::FormatMoney(typed) == Conversions::FormatMoney(*price);
    focusBox(priced ? quantityEdit() : unitPriceEdit());
}

void MainWindow::enterInPrice()
{
    if (takeScannedCode(unitPriceEdit()))
        return;
    focusBox(quantityEdit());
}

void MainWindow::enterInFigure(QLineEdit *box)
{
    if (takeScannedCode(box))
        return;
    addButton()->click();
}

bool MainWindow::takeScannedCode(QLineEdit *box)
{
    // A known code at the end of what the box holds, the longest; else a code typed into the
    // product box alone, or after what a box held: a scanner types eight digits and more. A
    // name typed in full is a name, digits or not.
    const QString text = box->text();
    QString scanned;
    for (const Barcode &barcode : m_catalogue.barcodes()) {
        if (text.endsWith(barcode.code) && barcode.code.size() > scanned.size())
            scanned = barcode.code;
    }
    if (scanned.isEmpty()) {
        static const QRegularExpression trailing(u"\\d{8,}$"_s);
        static const QRegularExpression whole(u"^\\d{6,}$"_s);
        QRegularExpressionMatch match = trailing.match(text);
        if (box == productBox()->lineEdit() && !match.hasMatch())
            match = whole.match(text);
        if (!match.hasMatch())
            return false;
        scanned = match.captured(0);
    }
    if (box == productBox()->lineEdit())
        box->clear();
    else
        box->setText(text.chopped(scanned.size()));
    addScanned(scanned);
    return true;
}

void MainWindow::addScanned(const QString &code)
{
    const std::optional<QString> product = m_catalogue.productOfCode(code);
    const std::optional<double> price = product ? m_catalogue.price(*product) : std::nullopt;
    if (!price) {
        focusBox(productBox());
        ShowInfo(tr(UnknownBarcode).arg(code));
        return;
    }
    // One of it at its price, as if keyed in.
    productBox()->setEditText(*product);
    unitPriceEdit()->setText(Conversions::FormatMoney(*price));
    quantityEdit()->setText(u"1"_s);
    amountEdit()->setText(Conversions::FormatMoney(*price));
    addGoodsLine();
}

void MainWindow::amountFromQuantity()
{
    if (!quantityEdit()->hasFocus())
        return;
    if (const auto amount
        = GoodsEntry::AmountFromQuantity(unitPriceEdit()->text(), quantityEdit()->text()))
        amountEdit()->setText(*amount);
}

void MainWindow::quantityFromAmount()
{
    if (!amountEdit()->hasFocus())
        return;
    if (const auto quantity
        = GoodsEntry::QuantityFromAmount(amountEdit()->text(), unitPriceEdit()->text()))
        quantityEdit()->setText(*quantity);
}

void MainWindow::addGoodsLine()
{
    const GoodsEntry::AddInput input{productBox()->currentText(), unitPriceEdit()->text(),
                                     quantityEdit()->text(), amountEdit()->text(),
                                     totalEdit()->text()};
    if (GoodsEntry::NothingToAdd(input))
        return;
    const std::optional<int> free = GoodsEntry::FirstFreeLine(goodsGrid()->lines());
    if (!free) {
        ShowInfo(tr(GridFullMessage));
        return;
    }

    const GoodsEntry::AddLine add = GoodsEntry::PrepareAdd(input);
    m_lastPrint.reset();
    totalEdit()->setText(add.total);
    goodsGrid()->setLine(*free, add.line);
    if (GoodsEntry::RememberProduct(m_catalogue, input.name, add.price))
        appendItems(productBox(), {input.name});
    quantityEdit()->clear();
    amountEdit()->clear();
    // The next line starts with its product.
    focusBox(productBox());
    m_productSuggestions->close();
}

void MainWindow::clearGoods()
{
    m_lastPrint.reset();
    goodsGrid()->clearNormalCells();
    totalEdit()->clear();
}

// ---- Print command and print font -----------------------------------------------------------

void MainWindow::printReceipt()
{
    followToday();
    saveSettings();
    if (!printedCopy()) {
        ReceiptInput input = receiptInput();
        if (m_settings.counter().payment) {
            const std::optional<PaymentLines> paid
                = PaymentDialog::Ask(Tender::TotalFen(input.total), this);
            if (!paid)
                return;
            input.payment = *paid;
        }
        const qint64 number = printing().printReceipt(input, m_printFont, escposOptions());
        m_lastPrint = LastPrint{number, input.lines, input.total};
    }
    if (AskYesNo(tr(ClearQuestion)))
        clearButton()->click();
}

// Pressing 打印 again after answering No to the clear question is how a shop asks for a
// second paper of the same sale: a copy is a reprint of it, never a second sale.
bool MainWindow::printedCopy()
{
    if (!m_lastPrint)
        return false;
    const GoodsLines lines = goodsGrid()->lines();
    for (int i = 0; i < GoodsLineCount; ++i) {
        if (lines[i].cells != m_lastPrint->lines[i].cells)
            return false;
    }
    if (totalEdit()->text() != m_lastPrint->total
        || !AskYesNo(tr(CopyQuestion).arg(m_lastPrint->number)))
        return false;
    printing().reprint(m_lastPrint->number, m_printFont, escposOptions());
    return true;
}

void MainWindow::chooseFont()
{
    const QFont opened = ToQFont(m_printFont);
    const auto picked = CurrentDesktop().chooseFont(opened, ToQColor(m_printFont.colour));
    // 确定 without a change keeps the print font as stored, to the last byte of its string.
    if (!picked || (picked->font == opened && !picked->colour))
        return;
    FontRecord font = m_printFont;
    ApplyQFont(picked->font, font);
    if (picked->colour)
        font.colour = FromQColor(*picked->colour);
    setPrintFont(font);
    // The stored string the load could not read is replaced now.
    Settings s = m_settings.settings();
    s.unread.font.reset();
    m_settings.set(std::move(s));
}

void MainWindow::setPrintFont(const FontRecord &font)
{
    m_printFont = font;
    fontSampleEdit()->setFont(ToQFont(font));
    QPalette palette = fontSampleEdit()->palette();
    palette.setColor(QPalette::Text, ToQColor(font.colour));
    fontSampleEdit()->setPalette(palette);
}

// ---- Settings file --------------------------------------------------------------------------

Margins MainWindow::margins() const
{
    return {leadingSpacesEdit()->text(), blankBeforeEdit()->text(), blankAfterEdit()->text()};
}

void MainWindow::setMargins(const Margins &margins)
{
    leadingSpacesEdit()->setText(margins.leadingSpaces);
    blankBeforeEdit()->setText(margins.blankBefore);
    blankAfterEdit()->setText(margins.blankAfter);
}

Settings MainWindow::currentSettings() const
{
    Settings s = m_settings.settings();
    s.products = m_catalogue.entries();
    s.barcodes = m_catalogue.barcodes();
    s.operators = itemsOf(operatorBox());
    s.font = m_printFont;
    s.margins = margins();
    s.merchant.phone = phoneEdit()->text();
    s.merchant.closing = closingWordsEdit()->text();
    s.merchant.address = addressEdit()->text();
    s.merchant.name = merchantNameEdit()->text();
    return s;
}

void MainWindow::applySettings(const Settings &s)
{
    QStringList names;
    names.reserve(s.products.size());
    for (const Product &product : s.products) {
        m_catalogue.append(product);
        names.append(product.name);
    }
    appendItems(productBox(), names);
    m_catalogue.setBarcodes(s.barcodes);
    appendItems(operatorBox(), s.operators);
    setPrintFont(s.font);
    setMargins(s.margins);
    phoneEdit()->setText(s.merchant.phone);
    closingWordsEdit()->setText(s.merchant.closing);
    addressEdit()->setText(s.merchant.address);
    merchantNameEdit()->setText(s.merchant.name);
}

void MainWindow::loadSettings()
{
    m_catalogue.clear();
    Settings s = currentSettings();
    s.products.clear();
    s.operators.clear();
    const QStringList problems = m_settings.load(s);
    applySettings(s);
    // One message for the first entry that could not be read; the rest of the file is loaded.
    if (!problems.isEmpty())
        ShowStandardError(problems.first());
}

void MainWindow::saveSettings(const std::function<void(Settings &)> &change)
{
    QStringList operators = itemsOf(operatorBox());
    const QString typed = operatorBox()->currentText();
    if (AddOperatorIfNew(operators, typed))
        appendItems(operatorBox(), {typed});
    Settings s = currentSettings();
    if (change)
        change(s);
    m_settings.save(std::move(s));
}

// ---- Receipt ------------------------------------------------------------------------------

ReceiptInput MainWindow::receiptInput() const
{
    ReceiptInput input;
    input.margins = margins();
    input.merchantName = merchantNameEdit()->text();
    input.date = invoiceDateEdit()->date();
    input.operatorName = operatorBox()->currentText();
    input.lines = goodsGrid()->lines();
    input.total = totalEdit()->text();
    input.address = addressEdit()->text();
    input.phone = phoneEdit()->text();
    input.closing = closingWordsEdit()->text();
    return input;
}

EscPosOptions MainWindow::escposOptions() const
{
    EscPosOptions options;
    static_cast<ReceiptPaper &>(options) = m_settings.paper();
    return options;
}

CounterContext MainWindow::counterContext() const
{
    return {m_printFont, escposOptions(), margins(), merchantNameEdit()->text(),
            operatorBox()->currentText()};
}

// ---- Menu commands --------------------------------------------------------------------------

void MainWindow::openPreview()
{
    // The same boxes are converted and the same pictures read as for a print, with the same
    // errors; nothing is saved.
    followToday();
    if (printing().preview(receiptInput(), m_printFont, escposOptions(), this))
        printButton()->click();
}

// The receipt printer the user chooses is kept with the other settings and saved at once; when
// the save fails, the choice is not kept either.
void MainWindow::setUpPrinter()
{
    const ChosenReceiptPrinter current{m_settings.receiptPrinter(), m_settings.paper().columns,
                                       m_settings.paper().drawer, m_settings.paper().encoding};
    const auto keep = [this](const ChosenReceiptPrinter &chosen) {
        saveSettings([&](Settings &s) {
            // The set-up chooses the printer; how long a CUPS job may wait stays the file's.
            const std::chrono::seconds undelivered = s.receiptPrinter.cupsUndelivered;
            s.receiptPrinter = chosen.setup;
            s.receiptPrinter.cupsUndelivered = undelivered;
            s.paper.columns = chosen.columns;
            s.paper.drawer = chosen.drawer;
            s.paper.encoding = chosen.encoding;
            s.paper.dots = PaperDotsForColumns(chosen.columns);
        });
    };
    printing().setUpPrinter(current, keep, this);
}

// As the printer set-up: what the user chooses is kept and saved at once, or not kept at all.
void MainWindow::editReceiptContent()
{
    const auto keep = [this](const ReceiptContent &chosen) {
        saveSettings([&](Settings &s) {
            s.receiptContent = chosen;
            if (chosen.phone)
                s.merchant.phone = *chosen.phone;
            if (chosen.closing)
                s.merchant.closing = *chosen.closing;
        });
        // The boxes stay read-only: the words change here only.
        if (chosen.phone)
            phoneEdit()->setText(*chosen.phone);
        if (chosen.closing)
            closingWordsEdit()->setText(*chosen.closing);
    };
    printing().editReceiptContent(m_settings.receiptContent(), receiptInput(), m_printFont,
                                  escposOptions(), keep, this);
}

// Kept and saved at once, as the printer set-up's choice.
void MainWindow::editCounterSettings()
{
    CounterSettingsDialog dialog(m_settings.counter(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CounterSetup chosen = dialog.chosen();
    saveSettings([&](Settings &s) { s.counter = chosen; });
}

// As the printer set-up: the list is saved at once, or nothing changes.
void MainWindow::manageProducts()
{
    ProductsDialog dialog(
        m_catalogue.entries(), m_catalogue.barcodes(),
        [this](const Products &products, const Barcodes &barcodes) {
            saveSettings([&](Settings &s) {
                s.products = products;
                s.barcodes = barcodes;
            });
            showProducts(products, barcodes);
        },
        this);
    dialog.exec();
}

void MainWindow::showProducts(const Products &products, const Barcodes &barcodes)
{
    m_catalogue.clear();
    QStringList names;
    for (const Product &product : products) {
        m_catalogue.append(product);
        names.append(product.name);
    }
    m_catalogue.setBarcodes(barcodes);
    const QString shown = productBox()->currentText();
    {
        const QSignalBlocker blocker(productBox());
        productBox()->clear();
    }
    appendItems(productBox(), names);
    const QSignalBlocker blocker(productBox());
    productBox()->setEditText(shown);
}

void MainWindow::openJournal()
{
    JournalActions actions;
    actions.reprint
        = [this](qint64 number) { printing().reprint(number, m_printFont, escposOptions()); };
    actions.printSummary = [this](QDate day) { printDaySummary(day); };
    actions.merchantName = [this] { return merchantNameEdit()->text(); };
    actions.counter = [this] { return counterContext(); };
    printing().showJournal(actions, this);
}

void MainWindow::closeShift()
{
    printing().closeShift(counterContext(), this);
}

void MainWindow::reprintLast()
{
    const std::optional<qint64> last = printing().lastReceiptNumber();
    if (!last) {
        ShowInfo(tr(NoReceiptYet));
        return;
    }
    if (printing().reprint(*last, m_printFont, escposOptions()))
        ShowInfo(tr(ReprintedLast).arg(*last));
}

void MainWindow::showAbout()
{
    QMessageBox::about(this, tr(AboutTitle),
                       tr(AboutText).arg(ApplicationTitle(), QCoreApplication::applicationVersion(),
                                         WebsiteAddress.toString()));
}

// The day's figures as a short receipt on the receipt's paper and margins; no sale, so
// nothing is recorded.
void MainWindow::printDaySummary(QDate day)
{
    DaySummaryInput input = printing().daySummary(day, merchantNameEdit()->text());
    input.margins = margins();
    printing().printUnrecorded(ComposeDaySummary(input), m_printFont, escposOptions());
}

// ---- Controls ---------------------------------------------------------------------------------

DatePicker *MainWindow::invoiceDateEdit() const
{
    return ui->DateTimePicker1;
}
QComboBox *MainWindow::operatorBox() const
{
    return ui->ComboBox3;
}
QLineEdit *MainWindow::merchantNameEdit() const
{
    return ui->Edit6;
}
QLineEdit *MainWindow::addressEdit() const
{
    return ui->Edit5;
}
QLineEdit *MainWindow::phoneEdit() const
{
    return ui->edt1;
}
QLineEdit *MainWindow::closingWordsEdit() const
{
    return ui->edt2;
}
QComboBox *MainWindow::productBox() const
{
    return ui->ComboBox1;
}
QLineEdit *MainWindow::unitPriceEdit() const
{
    return ui->Edit1;
}
QLineEdit *MainWindow::quantityEdit() const
{
    return ui->Edit2;
}
QLineEdit *MainWindow::amountEdit() const
{
    return ui->Edit3;
}
QPushButton *MainWindow::addButton() const
{
    return ui->Button1;
}
QPushButton *MainWindow::printButton() const
{
    return ui->Button2;
}
QPushButton *MainWindow::clearButton() const
{
    return ui->Button3;
}
QLineEdit *MainWindow::totalEdit() const
{
    return ui->Edit4;
}
QLineEdit *MainWindow::fontSampleEdit() const
{
    return ui->Edit7;
}
QPushButton *MainWindow::fontButton() const
{
    return ui->Button4;
}
QLineEdit *MainWindow::blankBeforeEdit() const
{
    return ui->Edit8;
}
QLineEdit *MainWindow::blankAfterEdit() const
{
    return ui->Edit9;
}
QLineEdit *MainWindow::leadingSpacesEdit() const
{
    return ui->Edit10;
}
GoodsGrid *MainWindow::goodsGrid() const
{
    return ui->AdvStringGrid1;
}
