/*
 * Runs the main window, where goods lines, shop details and a print font become a receipt. The
 * boxes hold what is typed; m_catalogue keeps the products with their prices, m_printFont the
 * font, and m_unshown the settings that have no box. The constructor wires the handlers and then
 * loads the settings file into all of these; currentSettings and receiptInput read them back, the
 * one for saving, the other for preview and print. Reprints, the journal window and the day
 * summary go through the same m_printing, on a journal beside the settings file that is saved to.
 */
#include "Unit_main.h"
#include "ui_Unit_main.h"

#include "app/JournalWindow.h"
#include "app/MessageBoxes.h"
#include "app/PrintPreview.h"
#include "entry/GoodsEntry.h"
#include "base/Conversions.h"
#include "platform/CupsQueue.h"
#include "platform/FontMapping.h"
#include "platform/KeyboardHabits.h"
#include "platform/Printer.h"
#include "receipt/Receipt.h"
#include "settings/SettingsLocation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <limits>

namespace {

constexpr QStringView StartUpQuestion = u"您想到墨梭软件工作室官网下载最新软件吗？";
constexpr QStringView GridFullMessage = u"数量超过最大量";
constexpr QStringView ClearQuestion = u"是否清除数据？";
constexpr QStringView NoReceiptYet = u"小票记录中还没有小票。";
constexpr QStringView AboutTitle = u"关于";
constexpr QStringView AboutText = u"%1\n版本 %2\n%3";
constexpr QStringView JournalFileName = u"receipts.db";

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
    // Holds back the box's signals until the function returns, through the adding and the
    // restoring of the text, so that ComboBox1Change does not overwrite the price.
    const QSignalBlocker blocker(box);
    box->addItems(items);
    // In an empty box, adding two names makes Qt select and show the first. The index goes back to
    // -1 before the text is restored, because setting that index clears the text.
    if (box->currentText() != shown) {
        box->setCurrentIndex(-1);
        box->setEditText(shown);
    }
}

} // namespace

// One path for both reading and saving.
TForm_main::TForm_main(const QString &settingsPath, QWidget *parent)
    : TForm_main(SettingsFiles{settingsPath, settingsPath}, parent)
{}

// The order matters: setupUi makes the widgets that the rest uses, and FormCreate comes after the
// connections, so the handlers already answer while settings are loaded. The journal lies in the
// folder of the file saved to, not of the one read from, which may be another.
TForm_main::TForm_main(const SettingsFiles &files, QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TForm_main>())
    , m_settingsFiles(files)
    , m_printing(QFileInfo(files.saveTo).absoluteDir().filePath(JournalFileName.toString()))
{
    ui->setupUi(this);
    setWindowTitle(ApplicationTitle());
    ui->DateTimePicker1->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    ui->Edit7->setFont(font());
    // The menu bar in the desktop's menu font, like its menus; the window's font is the form's.
    ui->MainMenu->setFont(QApplication::font("QMenu"));
    // The boxes offer their own drop-down list only: a completer's pop-up would stay open
    // after typing, take the next click and could change the typed name.
    for (QComboBox *box : {ui->ComboBox1, ui->ComboBox3})
        box->setCompleter(nullptr);
    const QList<QLineEdit *> oneLineBoxes = {ui->ComboBox1->lineEdit(),
                                             ui->ComboBox3->lineEdit(),
                                             ui->Edit1,
                                             ui->Edit2,
                                             ui->Edit3,
                                             ui->Edit4,
                                             ui->Edit5,
                                             ui->Edit6,
                                             ui->edt1,
                                             ui->edt2,
                                             ui->Edit7,
                                             ui->Edit8,
                                             ui->Edit9,
                                             ui->Edit10};
    for (QLineEdit *box : oneLineBoxes) {
        KeepFirstLineOnPaste(box);
        // A line edit cuts its text at 32767 characters by default; a longer text from the
        // settings file would come back cut at the next save.
        box->setMaxLength(std::numeric_limits<int>::max());
    }
    for (QAbstractButton *button : {ui->Button1, ui->Button2, ui->Button3, ui->Button4})
        ClickOnEnter(button);

    // Makes a slot from a handler. Qt does not support exceptions passing through its signal
    // delivery, so a handler that throws, for instance on a number it cannot convert, has to end
    // inside RunGuarded. Connect new handlers the same way.
    auto guard = [this](void (TForm_main::*handler)()) {
        return [this, handler] { RunGuarded([&] { (this->*handler)(); }); };
    };
    connect(ui->Button3, &QPushButton::clicked, this, guard(&TForm_main::Button3Click));
    connect(ui->Button2, &QPushButton::clicked, this, guard(&TForm_main::Button2Click));
    connect(ui->Button4, &QPushButton::clicked, this, guard(&TForm_main::Button4Click));
    connect(ui->ComboBox1, &QComboBox::editTextChanged, this, guard(&TForm_main::ComboBox1Change));
    connect(ui->Edit2, &QLineEdit::textChanged, this, guard(&TForm_main::Edit2Change));
    connect(ui->Edit3, &QLineEdit::textChanged, this, guard(&TForm_main::Edit3Change));
    connect(ui->Button1, &QPushButton::clicked, this, guard(&TForm_main::Button1Click));
    // The menu's print runs the print button's command, as a click on it would.
    connect(ui->ActionPrint, &QAction::triggered, ui->Button2, &QPushButton::click);
    connect(ui->ActionPreview, &QAction::triggered, this, guard(&TForm_main::openPreview));
    connect(ui->ActionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->ActionJournal, &QAction::triggered, this, guard(&TForm_main::openJournal));
    connect(ui->ActionReprintLast, &QAction::triggered, this, guard(&TForm_main::reprintLast));
    connect(ui->ActionAbout, &QAction::triggered, this, guard(&TForm_main::showAbout));

    // Guarded like the handlers: an exception while loading does not leave the constructor, and
    // the window still opens.
    RunGuarded([this] { FormCreate(); });
    // Typing before the first click goes to the goods grid, where it changes nothing printed.
    ui->AdvStringGrid1->setFocus(Qt::OtherFocusReason);
}

void TForm_main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Centres at the first showing alone; a window hidden and shown again stays where the user put
    // it. The frame is moved, not the contents, so the title bar counts in the centring.
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

TForm_main::~TForm_main()
{
    // Children are destroyed after our members; their last signals must not reach us.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

SettingsFiles TForm_main::DefaultSettingsFiles()
{
    return ChooseSettingsFiles(QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void TForm_main::FormCreate()
{
    // The question is asked on a draw of 5; on another draw the && ends before it and the start
    // goes on without a box.
    if (CurrentDesktop().drawZeroToNine() == 5 && AskYesNoTopmost(StartUpQuestion.toString()))
        ShellOpen(WebsiteAddress.toString());

    for (QLineEdit *box : {ui->Edit5, ui->Edit6}) {
        box->setEnabled(true);
        box->setReadOnly(false);
    }
    // Column 0 carries the line numbers, from 1 up to and including GoodsLineCount.
    for (int line = 1; line <= GoodsLineCount; ++line)
        ui->AdvStringGrid1->setCell(0, line, QString::number(line));

    LoadSettings();

    ui->DateTimePicker1->setDate(QDate::currentDate());
}

// ---- Goods entry ----------------------------------------------------------------------------

void TForm_main::ComboBox1Change()
{
    // Runs at each change of the text, so a price appears as soon as the catalogue knows the name.
    // For an unknown name the price box keeps what it has, and can be typed over.
    if (const auto price = m_catalogue.price(ui->ComboBox1->currentText()))
        ui->Edit1->setText(Conversions::FormatMoney(*price));
}

void TForm_main::Edit2Change()
{
    // Edit2 and Edit3 each fill the other, and the focus tells typing from filling. Setting Edit3
    // below fires Edit3Change, which returns because Edit3 lacks the focus. Without these checks a
    // typed amount of 10 at price 3 could give a quantity of 3.33 and come back as 9.99.
    if (!ui->Edit2->hasFocus())
        return;
    if (const auto amount = GoodsEntry::AmountFromQuantity(ui->Edit1->text(), ui->Edit2->text()))
        ui->Edit3->setText(*amount);
}

void TForm_main::Edit3Change()
{
    if (!ui->Edit3->hasFocus())
        return;
    // No result, as may happen with text that gives no quantity, leaves the other box as it is.
    if (const auto quantity = GoodsEntry::QuantityFromAmount(ui->Edit3->text(), ui->Edit1->text()))
        ui->Edit2->setText(*quantity);
}

// Moves the entry boxes into the first free line of the grid. The checks and the conversion come
// before the first change, so a full grid or an exception from PrepareAdd leaves the boxes and the
// grid as they were.
void TForm_main::Button1Click()
{
    const GoodsEntry::AddInput input{ui->ComboBox1->currentText(), ui->Edit1->text(),
                                     ui->Edit2->text(), ui->Edit3->text(), ui->Edit4->text()};
    if (GoodsEntry::NothingToAdd(input))
        return;
    const std::optional<int> free = GoodsEntry::FirstFreeLine(ui->AdvStringGrid1->lines());
    if (!free) {
        ShowInfo(GridFullMessage.toString());
        return;
    }

    const GoodsEntry::AddLine add = GoodsEntry::PrepareAdd(input);
    // The total box is both input and output: its old text went in with `input`, and the new total
    // replaces it. The sum is therefore carried on from what the box says, not added up again from
    // the grid.
    ui->Edit4->setText(add.total);
    ui->AdvStringGrid1->setLine(*free, add.line);
    // The drop-down list grows just when the catalogue reports the name as one to add, which keeps
    // it from listing a product twice.
    if (GoodsEntry::RememberProduct(m_catalogue, input.name, add.price))
        appendItems(ui->ComboBox1, {input.name});
    // Name and price stay for the next line; quantity and amount are cleared so that a second
    // click does not repeat the sale.
    ui->Edit2->clear();
    ui->Edit3->clear();
}

// Clears the goods and the total together, since the next added line builds on the total box.
void TForm_main::Button3Click()
{
    ui->AdvStringGrid1->clearNormalCells();
    ui->Edit4->clear();
}

// ---- Print command and print font -----------------------------------------------------------

void TForm_main::Button2Click()
{
    // Saving comes first, so an error there stops the command before paper is used. An exception
    // from the print skips the question below, and the goods stay in the grid for another try.
    SaveSettings();
    PrintReceipt();
    if (AskYesNo(ClearQuestion.toString()))
        ui->Button3->click();
}

void TForm_main::Button4Click()
{
    const auto picked
        = CurrentDesktop().chooseFont(ToQFont(m_printFont), ToQColor(m_printFont.colour));
    if (!picked)
        return;
    // Starts from a copy of the present font: if the dialog gives no colour, the old one stays.
    FontRecord font = m_printFont;
    ApplyQFont(picked->font, font);
    if (picked->colour)
        font.colour = FromQColor(*picked->colour);
    setPrintFont(font);
    m_unshown.unreadFont.reset(); // the stored string the load could not read is replaced now
}

// Sets the font record and the sample in Edit7 together. Change the font through here, or the
// sample would no longer show what is printed.
void TForm_main::setPrintFont(const FontRecord &font)
{
    m_printFont = font;
    ui->Edit7->setFont(ToQFont(font));
    QPalette palette = ui->Edit7->palette();
    palette.setColor(QPalette::Text, ToQColor(font.colour));
    ui->Edit7->setPalette(palette);
}

// ---- Settings file --------------------------------------------------------------------------

WindowSettings TForm_main::currentSettings() const
{
    // Starts from the settings without a box, such as the ESC/POS ones, so that a save writes them
    // back. The fields with a box are then replaced by what it shows. A new box needs a line here
    // and one in applySettings; without the one here, the value last loaded would be saved over
    // the user's.
    WindowSettings s = m_unshown;
    s.products = m_catalogue.entries();
    s.operators = itemsOf(ui->ComboBox3);
    s.font = m_printFont;
    s.leadingSpaces = ui->Edit10->text();
    s.blankBefore = ui->Edit8->text();
    s.blankAfter = ui->Edit9->text();
    s.phone = ui->edt1->text();
    s.closing = ui->edt2->text();
    s.address = ui->Edit5->text();
    s.merchantName = ui->Edit6->text();
    return s;
}

// Spreads loaded settings over the catalogue, the lists and the boxes. Products and operators are
// appended, not replaced, so the catalogue and both lists should be empty beforehand.
void TForm_main::applySettings(const WindowSettings &s)
{
    QStringList names;
    names.reserve(s.products.size());
    for (const Fsp &product : s.products) {
        m_catalogue.append(product);
        names.append(product.pm);
    }
    appendItems(ui->ComboBox1, names);
    appendItems(ui->ComboBox3, s.operators);
    setPrintFont(s.font);
    ui->Edit10->setText(s.leadingSpaces);
    ui->Edit8->setText(s.blankBefore);
    ui->Edit9->setText(s.blankAfter);
    ui->edt1->setText(s.phone);
    ui->edt2->setText(s.closing);
    ui->Edit5->setText(s.address);
    ui->Edit6->setText(s.merchantName);
    m_unshown = s;
    // Emptied so that there is one holder for these: currentSettings fills them again from the
    // catalogue and the drop-down list.
    m_unshown.products.clear(); // held by the catalogue and the lists
    m_unshown.operators.clear();
}

void TForm_main::LoadSettings()
{
    m_catalogue.clear();
    // Loading starts from what the window shows, so a field the loader does not touch is put back
    // unchanged. The two lists are emptied first, as applySettings would append their entries a
    // second time.
    WindowSettings s = currentSettings();
    s.products.clear();
    s.operators.clear();
    const QStringList problems = LoadSettingsFile(m_settingsFiles.readFrom, s);
    applySettings(s);
    // One message for the first entry that could not be read; the rest of the file is loaded.
    if (!problems.isEmpty())
        ShowStandardError(problems.first());
}

void TForm_main::SaveSettings()
{
    // A copy for the comparison; the name itself is added to the drop-down list. That must happen
    // before currentSettings, which reads the operators from there, or the newly typed name would
    // be missing from this save.
    QStringList operators = itemsOf(ui->ComboBox3);
    const QString typed = ui->ComboBox3->currentText();
    if (AddOperatorIfNew(operators, typed))
        appendItems(ui->ComboBox3, {typed});
    SaveSettingsFile(m_settingsFiles.saveTo, currentSettings(), m_settingsFiles.readFrom);
}

// ---- Receipt ------------------------------------------------------------------------------

void TForm_main::PrintReceipt()
{
    m_printing.printReceipt(receiptInput(), m_printFont, escposOptions());
}

// Collects the boxes as they stand, with the total and the goods still as text. Print and preview
// both start from this, so a box added here reaches both.
ReceiptInput TForm_main::receiptInput() const
{
    ReceiptInput input;
    input.leadingSpaces = ui->Edit10->text();
    input.blankBefore = ui->Edit8->text();
    input.blankAfter = ui->Edit9->text();
    input.merchantName = ui->Edit6->text();
    input.date = ui->DateTimePicker1->date();
    input.operatorName = ui->ComboBox3->currentText();
    input.lines = ui->AdvStringGrid1->lines();
    input.total = ui->Edit4->text();
    input.address = ui->Edit5->text();
    input.phone = ui->edt1->text();
    input.closing = ui->edt2->text();
    return input;
}

EscPosOptions TForm_main::escposOptions() const
{
    EscPosOptions escpos;
    escpos.columns = m_unshown.escposColumns;
    // Stored as numbers, used as switches: 0 is off, and another value, be it 1 or 2, is on.
    escpos.cut = m_unshown.escposCut != 0;
    escpos.drawer = m_unshown.escposDrawer != 0;
    return escpos;
}

// ---- Menu commands --------------------------------------------------------------------------

void TForm_main::openPreview()
{
    // The same boxes are converted as for a print, with the same errors; nothing is saved.
    const QString text = ComposeReceipt(receiptInput());
    const CupsQueueFacts queue = CupsQueue::DefaultQueue();
    PrintPreview preview(queue.name, queue.raw, text, m_printFont, escposOptions(), this);
    // Accepting the preview clicks the print button, so the settings are saved and the clearing
    // question is asked as for a direct print. The receipt is composed anew from the boxes.
    if (preview.exec() == QDialog::Accepted)
        ui->Button2->click();
}

void TForm_main::openJournal()
{
    JournalActions actions;
    // The actions read the font, options and merchant name when they are called, not when the
    // window opens. They hold `this`, which is fine because exec() below returns before this
    // window can go.
    actions.reprint
        = [this](qint64 number) { m_printing.reprint(number, m_printFont, escposOptions()); };
    actions.printSummary = [this](QDate day) { printDaySummary(day); };
    actions.merchantName = [this] { return ui->Edit6->text(); };
    JournalWindow window(m_printing.journal(), actions, this);
    window.exec();
}

void TForm_main::reprintLast()
{
    // A journal without receipts gives no number, which is a message to the user and not an error.
    const std::optional<qint64> last = m_printing.journal().lastReceiptNumber();
    if (!last) {
        ShowInfo(NoReceiptYet.toString());
        return;
    }
    m_printing.reprint(*last, m_printFont, escposOptions());
}

void TForm_main::showAbout()
{
    QMessageBox::about(this, AboutTitle.toString(),
                       AboutText.toString().arg(ApplicationTitle(),
                                                QCoreApplication::applicationVersion(),
                                                WebsiteAddress.toString()));
}

// The day's figures as a short receipt on the receipt's paper and margins; no sale, so
// nothing is recorded.
void TForm_main::printDaySummary(QDate day)
{
    // The summary's figures come from the journal, and the margins from the same three boxes
    // receiptInput reads. printUnrecorded keeps the slip out of the journal, where it would
    // otherwise count as a receipt and take a number.
    DaySummaryInput input
        = DaySummaryFor(m_printing.journal().summary(day), day, ui->Edit6->text());
    input.leadingSpaces = ui->Edit10->text();
    input.blankBefore = ui->Edit8->text();
    input.blankAfter = ui->Edit9->text();
    m_printing.printUnrecorded(ComposeDaySummary(input), m_printFont, escposOptions());
}
