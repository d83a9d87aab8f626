/*
 * Finds the printers a till can reach, tries one out and hands the user's choice to the caller.
 * The constructor builds, lays out and connects the widgets and then shows the current settings;
 * the first show event starts a search that fills m_found. fillList turns m_found and the two
 * typed fields into tree rows whose PrinterRole data leads back to the printer. Rows are thrown
 * away at each fill, so m_wanted carries the selection from one fill to the next. The commands get
 * their printer from the selected row through selectedPrinter, and their XpErrors end in the
 * RunGuarded call that connectWidgets puts around them.
 */
#include "PrinterSetupDialog.h"

#include "base/Concat.h"

#include "platform/Desktop.h"
#include "base/Error.h"
#include "platform/KeyboardHabits.h"
#include "printing/Diagnostics.h"
#include "printing/PrinterTrial.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// What the dialog shows and says, through tr().
constexpr const char *WindowTitle = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Printer set-up");
constexpr const char *ListLabel
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Printers this computer can reach:");
constexpr const char *PrinterColumn = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Printer");
constexpr const char *ConnectionColumn = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Connection");
constexpr const char *QueuesGroup = QT_TRANSLATE_NOOP("PrinterSetupDialog", "CUPS printers");
constexpr const char *UsbGroup = QT_TRANSLATE_NOOP("PrinterSetupDialog", "USB printers");
constexpr const char *NetworkGroup
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Network printers found");
constexpr const char *TypedGroup = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Address typed below");
constexpr const char *NoneFound = QT_TRANSLATE_NOOP("PrinterSetupDialog", "none found");
constexpr const char *NoneTyped = QT_TRANSLATE_NOOP("PrinterSetupDialog", "none typed");
constexpr const char *DefaultQueue = QT_TRANSLATE_NOOP("PrinterSetupDialog", "default printer");
constexpr const char *RawQueue
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "no driver: receipts as ESC/POS");
constexpr const char *DrawnQueue
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "with a driver: receipts as pages");
constexpr const char *ReceiptPrinterNote
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "receipt printer");
constexpr const char *TypedNote = QT_TRANSLATE_NOOP("PrinterSetupDialog", "typed by hand");
constexpr const char *CanOpen = QT_TRANSLATE_NOOP("PrinterSetupDialog", "you can open it");
constexpr const char *WriteOnly
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "you can write to it, not read its state");
constexpr const char *CannotOpen = QT_TRANSLATE_NOOP("PrinterSetupDialog", "you cannot open it");
constexpr const char *DeviceLabel
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "USB printer's device file:");
constexpr const char *DeviceHint
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "for example /dev/usb/lp0");
// Between the facts of a printer in the list.
constexpr const char *FactSeparator = QT_TRANSLATE_NOOP("PrinterSetupDialog", ", ");
constexpr const char *AddressLabel
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Network printer's address:");
constexpr const char *AddressHint
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "for example 192.168.1.50 or 192.168.1.50:9100");
constexpr const char *PaperLabel = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Paper width:");
constexpr const char *Paper58 = QT_TRANSLATE_NOOP("PrinterSetupDialog", "58 mm (32 columns)");
constexpr const char *Paper80 = QT_TRANSLATE_NOOP("PrinterSetupDialog", "80 mm (48 columns)");
constexpr const char *PaperOther = QT_TRANSLATE_NOOP("PrinterSetupDialog", "%1 columns");
constexpr const char *EncodingLabel = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Code page:");
// In the order of CodePage::Encoding.
constexpr const char *EncodingItems[] = {
    QT_TRANSLATE_NOOP("PrinterSetupDialog", "GBK (simplified Chinese, most printers)"),
    QT_TRANSLATE_NOOP("PrinterSetupDialog", "GB18030 (GBK and rare characters)"),
    QT_TRANSLATE_NOOP("PrinterSetupDialog", "BIG5 (traditional Chinese)"),
};
constexpr const char *EncodingHint = QT_TRANSLATE_NOOP(
    "PrinterSetupDialog",
    "The test page prints a character of each kind: choose the code page whose samples all "
    "print as shown. Characters a code page lacks print as pictures.");
constexpr const char *AskStatus
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Ask the printer for its state");
constexpr const char *Drawer = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Open the cash drawer");
constexpr const char *FindButton = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Find");
constexpr const char *ProbeButton = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Check");
constexpr const char *TestSlipButton = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Print test page");
constexpr const char *ChooseButton = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Use on this till");
constexpr const char *ReportButton = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Diagnostic report");
constexpr const char *ReportFileName
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "receipt-printer-report-%1.txt");
constexpr const char *ReportSaved = QT_TRANSLATE_NOOP(
    "PrinterSetupDialog", "The report was saved as %1: send it to whoever helps you.");
constexpr const char *CloseButton = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Close");
constexpr const char *Searching = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Looking for printers…");
constexpr const char *FoundCount = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Printers found: %1.");
constexpr const char *Checking = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Asking %1…");
constexpr const char *Sending
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Sending the test page to %1…");
constexpr const char *NothingChosen
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "Choose a printer in the list first.");
constexpr const char *Chosen
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "%1 is now this till's receipt printer.");
constexpr const char *MadeDefault
    = QT_TRANSLATE_NOOP("PrinterSetupDialog", "It is now your default printer as well.");

// Where an item's printer is: an index into the found printers, or the typed address.
constexpr int PrinterRole = Qt::UserRole;
// Negative, so that they cannot be taken for an index into m_found, which starts at 0.
constexpr int TypedAddress = -1;
constexpr int TypedDevice = -2;

// The labels Paper58 and Paper80 spell these numbers out, so a change here needs one there.
constexpr int Paper58Columns = 32;
constexpr int Paper80Columns = 48;

// The free functions here are outside the class and have no tr() of their own, so they look a text
// up by the same context name that QT_TRANSLATE_NOOP marked it with.
QString translated(const char *source)
{
    return QCoreApplication::translate("PrinterSetupDialog", source);
}

QString hostAndPort(const QString &host, quint16 port)
{
    // An IPv6 address has colons of its own, so brackets keep the port apart from it: "::1" with
    // port 9100 gives "[::1]:9100", while a host without a colon gives "host:9100".
    return (host.contains(u':') ? u"[%1]:%2"_s : u"%1:%2"_s).arg(host).arg(port);
}

// What tells one printer from another across searches.
QString keyOf(const FoundPrinter &p)
{
    // The prefix keeps the kinds apart, so a queue and a device of the same name get different
    // keys. showCurrent and fillList put together the "usb:" form themselves, so a change to it
    // must be made there as well.
    switch (p.kind) {
    case FoundPrinter::Kind::CupsQueue:
        return u"cups:"_s + p.name;
    case FoundPrinter::Kind::Usb:
        return u"usb:"_s + p.device;
    // Leaves the switch for the return below it, so the function ends in a value and needs no
    // default label.
    case FoundPrinter::Kind::Network:
        break;
    }
    return u"network:"_s + hostAndPort(p.host, p.port);
}

// Gathers the facts in the order they are shown and joins them with the translated separator. A
// USB receipt printer on /dev/usb/lp0 that the user can read and write gives "/dev/usb/lp0,
// receipt printer, you can open it".
QString connectionText(const FoundPrinter &p)
{
    QStringList parts;
    switch (p.kind) {
    case FoundPrinter::Kind::CupsQueue:
        if (p.isDefault)
            parts << translated(DefaultQueue);
        parts << translated(p.queue.raw ? RawQueue : DrawnQueue);
        break;
    case FoundPrinter::Kind::Usb:
        parts << p.device;
        if (p.receiptPrinter)
            parts << translated(ReceiptPrinterNote);
        if (p.access.device) {
            // Writing is tested first, since printing needs it: a device that can be read but not
            // written counts as one that cannot be opened, and reading only decides between the
            // other two texts.
            parts << translated(!p.access.writable  ? CannotOpen
                                : p.access.readable ? CanOpen
                                                    : WriteOnly);
        }
        break;
    case FoundPrinter::Kind::Network:
        parts << hostAndPort(p.host, p.port);
        break;
    }
    // The name already stands in the first column, so a description equal to it would only say it
    // twice.
    if (!p.description.isEmpty() && p.description != p.name)
        parts << p.description;
    return parts.join(translated(FactSeparator));
}

// Translates the text itself, so callers pass the bare constant; the object name is what findChild
// can look the button up by.
QPushButton *button(const char *text, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(translated(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter clicks the focused button only: Enter in the address box probes nothing.
    b->setAutoDefault(false);
    ClickOnEnter(b);
    return b;
}

// Hands the widget back in its own type, so that it can be made, named and stored in one
// expression.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A busy cursor while a command waits for the network or a printer.
class BusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. The
    // destructor gives it on an exception too, while the stack unwinds to the guard.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore once more than was set.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// The order of the steps matters: the layout and the connections need the widgets, and showCurrent
// comes last because it ends in fillList, which reads the fields and updates the buttons.
PrinterSetupDialog::PrinterSetupDialog(const ChosenReceiptPrinter &current, Choose choose,
                                       PrinterSetupSources sources, QWidget *parent)
    : QDialog(parent)
    , m_choose(std::move(choose))
    , m_sources(std::move(sources))
    , m_current(current)
{
    setWindowTitle(tr(WindowTitle));
    createWidgets();
    layOutWidgets();
    connectWidgets();
    showCurrent();
}

PrinterSetupDialog::~PrinterSetupDialog() = default;

void PrinterSetupDialog::createWidgets()
{
    m_list = named(new QTreeWidget(this), "printerList");
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr(PrinterColumn), tr(ConnectionColumn)});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);
    m_address = named(new QLineEdit(this), "addressEdit");
    m_address->setPlaceholderText(tr(AddressHint));
    KeepFirstLineOnPaste(m_address);
    m_device = named(new QLineEdit(this), "deviceEdit");
    m_device->setPlaceholderText(tr(DeviceHint));
    KeepFirstLineOnPaste(m_device);
    // Radio buttons with the same parent exclude one another, so these three need no button group.
    m_paper58 = named(new QRadioButton(tr(Paper58), this), "paper58");
    m_paper80 = named(new QRadioButton(tr(Paper80), this), "paper80");
    // Made without a text: showCurrent writes the column count on it, or hides it.
    m_paperOther = named(new QRadioButton(this), "paperOther");
    m_encoding = named(new QComboBox(this), "encodingBox");
    // An item's index is the encoding's value: showCurrent casts one way and encoding() the other,
    // so no item may be left out or moved.
    for (const char *item : EncodingItems)
        m_encoding->addItem(tr(item));
    m_encoding->setToolTip(tr(EncodingHint));
    m_askStatus = named(new QCheckBox(tr(AskStatus), this), "askStatusCheck");
    m_drawer = named(new QCheckBox(tr(Drawer), this), "drawerCheck");
    m_result = named(new QLabel(this), "resultLabel");
    m_result->setWordWrap(true);
    m_result->setFrameShape(QFrame::StyledPanel);
    // Keeps room for three lines from the start, so that most changes of the text do not shift the
    // rows around it.
    m_result->setMinimumHeight(3 * m_result->fontMetrics().height());
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_findButton = button(FindButton, this, "findButton");
    m_probeButton = button(ProbeButton, this, "probeButton");
    m_testSlipButton = button(TestSlipButton, this, "testSlipButton");
    m_chooseButton = button(ChooseButton, this, "chooseButton");
    m_reportButton = button(ReportButton, this, "reportButton");
    m_closeButton = button(CloseButton, this, "closeButton");
}

void PrinterSetupDialog::layOutWidgets()
{
    auto *addressLabel = new QLabel(tr(AddressLabel), this);
    addressLabel->setBuddy(m_address);
    auto *address = new QHBoxLayout;
    address->addWidget(addressLabel);
    address->addWidget(m_address, 1);
    auto *deviceLabel = new QLabel(tr(DeviceLabel), this);
    deviceLabel->setBuddy(m_device);
    auto *device = new QHBoxLayout;
    device->addWidget(deviceLabel);
    device->addWidget(m_device, 1);

    auto *paper = new QHBoxLayout;
    paper->addWidget(new QLabel(tr(PaperLabel), this));
    paper->addWidget(m_paper58);
    paper->addWidget(m_paper80);
    paper->addWidget(m_paperOther);
    paper->addStretch();

    auto *encodingLabel = new QLabel(tr(EncodingLabel), this);
    encodingLabel->setBuddy(m_encoding);
    // The stretch is the row's last item, so count() - 1 is the place just before it. The row
    // holds five items here, so the label goes in at 4; the count is then six, and the box goes in
    // at 5, after the label.
    paper->insertWidget(paper->count() - 1, encodingLabel);
    paper->insertWidget(paper->count() - 1, m_encoding);

    auto *options = new QHBoxLayout;
    options->addWidget(m_askStatus);
    options->addWidget(m_drawer);
    options->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_probeButton);
    buttons->addWidget(m_testSlipButton);
    buttons->addWidget(m_reportButton);
    buttons->addStretch();
    buttons->addWidget(m_chooseButton);
    buttons->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr(ListLabel), this));
    // The list alone has a stretch factor, so it takes the height gained when the dialog grows.
    layout->addWidget(m_list, 1);
    layout->addLayout(address);
    layout->addLayout(device);
    layout->addLayout(paper);
    layout->addLayout(options);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    resize(640, 480);
}

void PrinterSetupDialog::connectWidgets()
{
    // Makes a slot that runs a command inside RunGuarded. The slot copies the member pointer,
    // because it is called after this function has returned. The guard belongs to the connection:
    // a command called directly lets its XpError through to its caller.
    const auto guarded = [this](void (PrinterSetupDialog::*command)()) {
        return [this, command] { RunGuarded([&] { (this->*command)(); }); };
    };
    connect(m_findButton, &QPushButton::clicked, this, guarded(&PrinterSetupDialog::findPrinters));
    connect(m_probeButton, &QPushButton::clicked, this, guarded(&PrinterSetupDialog::probe));
    connect(m_testSlipButton, &QPushButton::clicked, this,
            guarded(&PrinterSetupDialog::printTestSlip));
    connect(m_chooseButton, &QPushButton::clicked, this,
            guarded(&PrinterSetupDialog::chooseSelected));
    connect(m_reportButton, &QPushButton::clicked, this, guarded(&PrinterSetupDialog::saveReport));
    // Closing has nothing left to save, since chooseSelected hands the choice over when its button
    // is clicked.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            &PrinterSetupDialog::selectionChanged);
    // textEdited reports what the user types and not setText, so showCurrent can fill both fields
    // without these slots replacing m_wanted.
    connect(m_address, &QLineEdit::textEdited, this, &PrinterSetupDialog::typedAddressEdited);
    connect(m_device, &QLineEdit::textEdited, this, &PrinterSetupDialog::typedDeviceEdited);
}

// The settings as they are: the paper, the drawer, the status question, and the printer,
// selected once the list is filled (a network printer as its typed address).
void PrinterSetupDialog::showCurrent()
{
    const int columns = m_current.columns;
    // The third button is there just for a count that neither paper has: a setting of 42 columns
    // shows it as "42 columns", one of 32 or 48 hides it.
    m_paperOther->setVisible(columns != Paper58Columns && columns != Paper80Columns);
    m_paperOther->setText(tr(PaperOther).arg(columns));
    (columns == Paper58Columns   ? m_paper58
     : columns == Paper80Columns ? m_paper80
                                 : m_paperOther)
        ->setChecked(true);
    m_drawer->setChecked(m_current.drawer);
    m_encoding->setCurrentIndex(int(m_current.encoding));
    m_askStatus->setChecked(m_current.setup.askStatus);

    const ReceiptPrinterSetup &setup = m_current.setup;
    switch (setup.connection) {
    case ReceiptPrinterSetup::Connection::Cups:
        m_wanted = QString(); // the default queue
        break;
    case ReceiptPrinterSetup::Connection::Usb:
        // Selected in the list when sysfs lists it, else as typed.
        m_device->setText(setup.device);
        m_wanted = u"usb:"_s + setup.device;
        break;
    case ReceiptPrinterSetup::Connection::Network:
        m_address->setText(hostAndPort(setup.host, setup.port));
        // fillList builds the typed row from the address field, so this printer can be selected
        // before a search has found anything.
        m_wanted = u"typed"_s;
        break;
    }
    // m_found is still empty when the constructor gets here, so until the first search the list
    // holds the group headings and what the fields contain.
    fillList();
}

void PrinterSetupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once the dialog is on screen: asking the network takes a few seconds.
    if (!m_searched)
        QTimer::singleShot(0, this, [this] {
            // Asked again because the timer fires later: the Find button, or a timer from another
            // show event, may have searched in the meantime.
            if (!m_searched)
                RunGuarded([this] { findPrinters(); });
        });
}

// ---- The list ---------------------------------------------------------------------------------

void PrinterSetupDialog::findPrinters()
{
    // Set before the work, so that a search ending in an exception is not repeated at the next
    // show event; the Find button still starts a new one.
    m_searched = true;
    const BusyCursor busy;
    showResult(tr(Searching));
    QString problem;
    m_found.clear();
    try {
        m_found += CupsQueues();
    } catch (const XpError &e) {
        problem = e.message(); // USB and network printers are still worth listing
    }
    m_found += UsbPrinters(m_sources.usb, m_sources.user);
    // The rows for queues and USB printers are made before the network search, which is given
    // browseTime to finish. What that search finds is appended, so the indices these rows hold
    // stay valid until the list is filled again.
    fillList();
    m_found += BrowseNetworkPrinters(m_sources.browseTime, m_sources.avahiBrowse);
    fillList();
    // A CUPS failure takes the place of the count, though the printers found by the other two ways
    // are in the list.
    showResult(problem.isEmpty() ? tr(FoundCount).arg(m_found.size()) : problem);
}

// Rebuilds the tree from m_found and the typed fields and selects the row that m_wanted names.
// Rows store indices into m_found, so it must run again whenever m_found is replaced.
void PrinterSetupDialog::fillList()
{
    // Deleting and selecting rows would otherwise call selectionChanged on a half-built list,
    // where it could overwrite m_wanted. The blocker lasts to the end of the function, which is
    // why selectionChanged is called by hand there.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const std::pair<const char *, FoundPrinter::Kind> groups[] = {
        {QueuesGroup, FoundPrinter::Kind::CupsQueue},
        {UsbGroup, FoundPrinter::Kind::Usb},
        {NetworkGroup, FoundPrinter::Kind::Network},
    };
    QTreeWidgetItem *wanted = nullptr;
    for (const auto &[title, kind] : groups) {
        auto *group = new QTreeWidgetItem(m_list, {tr(title)});
        // A heading can be expanded but not selected, so it does not become the printer the
        // buttons act on.
        group->setFlags(Qt::ItemIsEnabled);
        for (int i = 0; i < m_found.size(); ++i) {
            const FoundPrinter &p = m_found[i];
            if (p.kind != kind)
                continue;
            auto *item = new QTreeWidgetItem(group, {p.name, connectionText(p)});
            item->setData(0, PrinterRole, i);
            // An empty m_wanted stands for the default queue; anything else must equal the
            // printer's key. If several match, the first one is kept.
            const bool isWanted = m_wanted.isEmpty() ? p.isDefault : keyOf(p) == m_wanted;
            if (isWanted && !wanted)
                wanted = item;
        }
        if (group->childCount() == 0)
            new QTreeWidgetItem(group, {QString(), tr(NoneFound)});
    }
    m_typedGroup = new QTreeWidgetItem(m_list, {tr(TypedGroup)});
    m_typedGroup->setFlags(Qt::ItemIsEnabled);
    const QString typed = m_address->text().trimmed();
    auto *typedItem
        = new QTreeWidgetItem(m_typedGroup, {typed, tr(typed.isEmpty() ? NoneTyped : TypedNote)});
    typedItem->setData(0, PrinterRole, TypedAddress);
    // An empty field leaves a greyed row that cannot be selected, even when m_wanted is "typed".
    if (typed.isEmpty())
        typedItem->setFlags(Qt::NoItemFlags);
    else if (m_wanted == u"typed")
        wanted = typedItem;
    // One spelling for one path: "/dev//usb/lp0" is shown and compared as "/dev/usb/lp0".
    const QString typedDevice = QDir::cleanPath(m_device->text().trimmed());
    if (!m_device->text().trimmed().isEmpty()) {
        auto *deviceItem = new QTreeWidgetItem(m_typedGroup, {typedDevice, tr(TypedNote)});
        deviceItem->setData(0, PrinterRole, TypedDevice);
        // Typing in the device field picks this row outright. A "usb:" key picks it only when no
        // found printer has matched above, so a saved device that the search lists is selected in
        // its own group.
        if (m_wanted == u"typedDevice" || (!wanted && m_wanted == u"usb:"_s + typedDevice))
            wanted = deviceItem;
    }

    m_list->expandAll();
    m_list->resizeColumnToContents(0);
    // Without a match nothing is selected and m_wanted stays as it is, so a later fill can still
    // find the printer, for example once the network search has added it.
    if (wanted)
        m_list->setCurrentItem(wanted);
    selectionChanged();
}

// Typing an address makes it the printer the buttons act on.
void PrinterSetupDialog::typedAddressEdited(const QString &)
{
    m_wanted = u"typed"_s;
    fillList();
}

void PrinterSetupDialog::typedDeviceEdited(const QString &)
{
    // Not a "usb:" key, which would move the selection to the found printer as soon as the typed
    // path matched one.
    m_wanted = u"typedDevice"_s;
    fillList();
}

// Stores the selected row in m_wanted, so that the next fill selects it again, and sets whether
// the state question can be ticked. It runs on the list's signal and at the end of each fillList.
void PrinterSetupDialog::selectionChanged()
{
    // Comes before the early return, so that the buttons also go off when the selection is lost.
    updateButtons();
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = selected.first()->data(0, PrinterRole).toInt();
    // The address is not parsed here, as it may be half typed; selectedPrinter does that when a
    // command needs it.
    if (index == TypedAddress) {
        m_wanted = u"typed"_s;
        m_askStatus->setEnabled(true);
        return;
    }
    if (index == TypedDevice) {
        m_wanted = u"typedDevice"_s;
        m_askStatus->setEnabled(true);
        // This runs at each edit of the device field and outside RunGuarded, so an unusable path
        // is told in the result line and the exception goes no further.
        try {
            showAccess(ParseTypedDevice(m_device->text(), m_sources.user));
        } catch (const XpError &e) {
            showResult(e.message());
        }
        return;
    }
    const FoundPrinter &p = m_found.at(index);
    // Also replaces the empty value for the default queue by that queue's own key, so a later
    // search selects the same queue even if the default has changed.
    m_wanted = keyOf(p);
    // CUPS says whether it took a job; only a printer the program talks to can be asked.
    m_askStatus->setEnabled(p.kind != FoundPrinter::Kind::CupsQueue);
    showAccess(p);
}

// A USB printer this user cannot open: why, and what to do, before any button is tried.
void PrinterSetupDialog::showAccess(const FoundPrinter &printer)
{
    if (printer.kind == FoundPrinter::Kind::Usb && !printer.access.writable)
        showResult(printer.access.problem);
}

void PrinterSetupDialog::updateButtons()
{
    // These four commands call selectedPrinter; Find and Close work without a selection and stay
    // enabled.
    const bool chosen = hasSelection();
    for (QPushButton *b : {m_probeButton, m_testSlipButton, m_reportButton, m_chooseButton})
        b->setEnabled(chosen);
}

bool PrinterSetupDialog::hasSelection() const
{
    // A row without PrinterRole data, such as "none found", counts as no selection.
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    return !selected.isEmpty() && selected.first()->data(0, PrinterRole).isValid();
}

// Returns a copy, so chooseSelected can change m_found and rebuild the list while it goes on using
// its printer. Typed texts are parsed anew at each call, so a command gets what the field holds at
// that moment.
FoundPrinter PrinterSetupDialog::selectedPrinter() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        throw XpError(tr(NothingChosen));
    const int index = selected.first()->data(0, PrinterRole).toInt();
    if (index == TypedDevice)
        return ParseTypedDevice(m_device->text(), m_sources.user);
    return index == TypedAddress ? ParseTypedHost(m_address->text()) : m_found.at(index);
}

int PrinterSetupDialog::columns() const
{
    if (m_paper58->isChecked())
        return Paper58Columns;
    if (m_paper80->isChecked())
        return Paper80Columns;
    return m_current.columns;
}

CodePage::Encoding PrinterSetupDialog::encoding() const
{
    // currentIndex() is -1 when the box has no current item; that becomes 0, the first code page.
    return CodePage::Encoding(std::max(m_encoding->currentIndex(), 0));
}

void PrinterSetupDialog::showResult(const QString &text)
{
    m_result->setText(text);
    // setText alone would be drawn when the event loop next runs, but a command goes on working
    // right after it sets a message, so the label is painted now.
    m_result->repaint();
}

QString PrinterSetupDialog::resultText() const
{
    return m_result->text();
}

// ---- The commands -----------------------------------------------------------------------------

void PrinterSetupDialog::probe()
{
    // Comes before the busy cursor and the message, so an address that cannot be parsed leaves the
    // last result on show.
    const FoundPrinter printer = selectedPrinter();
    const BusyCursor busy;
    showResult(tr(Checking).arg(printer.name));
    const ProbeResult result = ProbePrinter(printer, m_sources.timeouts);
    // Asking before each receipt suits a printer that answered, and only such a printer; one
    // that could not be reached said nothing either way.
    if (printer.kind != FoundPrinter::Kind::CupsQueue && result.reached)
        m_askStatus->setChecked(result.answers);
    // A state the printer reports ("is out of paper") reads as a sentence here, as in the
    // error box.
    showResult(StandardErrorText(result.text));
}

void PrinterSetupDialog::printTestSlip()
{
    const FoundPrinter printer = selectedPrinter();
    const BusyCursor busy;
    showResult(tr(Sending).arg(printer.name));
    try {
        // The outcome is kept, together with the code page it was printed in, because saveReport
        // puts both in the report and the box may have been changed by then.
        m_testPage = PrintTestSlip(printer, columns(), m_drawer->isChecked(),
                                   m_askStatus->isChecked(), m_sources.timeouts, encoding());
        m_testPageEncoding = encoding();
        showResult(m_testPage);
    } catch (const XpError &e) {
        // A failure is worth reporting too, so it is kept like a success. The "Sending" line is
        // cleared, and the exception goes on to the guard.
        m_testPage = e.message();
        m_testPageEncoding = encoding();
        showResult(QString());
        throw;
    }
}

// Asks the chosen printer again, then saves what a helper needs to know as a text file.
void PrinterSetupDialog::saveReport()
{
    DiagnosticFacts facts;
    facts.printer = selectedPrinter();
    facts.version = QCoreApplication::applicationVersion();
    facts.columns = columns();
    facts.encoding = encoding();
    facts.askStatus = m_askStatus->isChecked();
    // Empty when no test page has been tried since the dialog was made.
    facts.testPage = m_testPage;
    facts.testPageEncoding = m_testPageEncoding;
    {
        // The block ends the busy cursor before the user is asked for a file name.
        const BusyCursor busy;
        showResult(tr(Checking).arg(facts.printer.name));
        facts.probe = ProbePrinter(facts.printer, m_sources.timeouts);
    }
    // Outcomes that cannot be read do not stop the report: the reason goes into it in their place.
    try {
        if (m_sources.lastOutcomes)
            facts.outcomes = m_sources.lastOutcomes();
    } catch (const XpError &e) {
        facts.outcomesProblem = e.message();
    }
    // Composed before the file is chosen, so the time in the report is that of the probe and not
    // that of the saving.
    const QByteArray text = DiagnosticReport(facts, QDateTime::currentDateTime()).toUtf8();
    showResult(StandardErrorText(facts.probe->text));
    const std::optional<QString> path = CurrentDesktop().chooseSaveFile(
        tr(ReportFileName).arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s)));
    // Cancelled: the probe's result, shown just above, stays in the dialog.
    if (!path)
        return;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves an existing file of that name as it was. The size is compared because write() can
    // take fewer bytes than it was given.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw XpError(UnableToWriteText(*path));
    showResult(tr(ReportSaved).arg(*path));
}

void PrinterSetupDialog::chooseSelected()
{
    const FoundPrinter printer = selectedPrinter();
    ChosenReceiptPrinter chosen;
    chosen.setup = ReceiptPrinterSetupFor(printer, m_askStatus->isChecked());
    chosen.columns = columns();
    chosen.drawer = m_drawer->isChecked();
    chosen.encoding = encoding();
    // The settings stand for a CUPS printer as the default queue, as showCurrent reads them, so
    // choosing another queue means making it the user's default.
    const bool makeDefault = printer.kind == FoundPrinter::Kind::CupsQueue && !printer.isDefault;
    // Comes before m_choose, so an exception here leaves the till's settings and m_current
    // unchanged.
    if (makeDefault)
        SetUserDefaultQueue(printer.name);
    m_choose(chosen);
    // Follows the callback for the same reason: if that throws, m_current still holds the earlier
    // choice.
    m_current = chosen;
    QString text = tr(Chosen).arg(printer.name);
    if (makeDefault) {
        // Moves the default mark by hand, which spares a new search; fillList then shows it on the
        // right row.
        for (FoundPrinter &p : m_found)
            p.isDefault = p.kind == FoundPrinter::Kind::CupsQueue && p.name == printer.name;
        fillList();
        text = JoinSentences(text, tr(MadeDefault));
    }
    showResult(text);
}
