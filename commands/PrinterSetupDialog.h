#pragma once

// The printer set-up (文件 → 打印机设置…): the printers this till can reach, grouped by kind
// (CUPS queues, USB with whether this user can open them, network, an address or a device
// file typed by hand), a probe of the chosen one, a test
// slip, the paper width, the code page, the cash drawer, and the choice of the till's receipt
// printer.
//
// Finding, probing and the test slip are printing/'s (PrinterDiscovery, PrinterTrial); the
// dialog shows their results. The choice goes back to the main window, which keeps it in its
// settings and saves the settings file. Errors are XpError exceptions, shown in the standard
// error box by the guard every handler runs in; what a probe or a test slip found is shown in
// the dialog.

#include "commands/PrintCommands.h"
#include "journal/Journal.h"
#include "printing/DirectPrint.h"
#include "printing/PrinterDiscovery.h"
#include "settings/ReceiptPrinterSetup.h"

#include <QDialog>
#include <QList>

#include <chrono>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// Where the set-up looks for printers and how long it waits; tests point it at fixtures.
struct PrinterSetupSources
{
    UsbPlaces usb;
    DeviceUser user = DeviceUser::Current(); // whose access to USB printers is shown
    // How the last prints ended, for the diagnostic report (the journal's lastOutcomes).
    std::function<QList<PrintOutcome>()> lastOutcomes;
    QString avahiBrowse = QStringLiteral("avahi-browse");
    std::chrono::milliseconds browseTime{3000};
    DirectTimeouts timeouts;
};

class PrinterSetupDialog : public QDialog
{
    Q_OBJECT

public:
    using Choose = ChooseReceiptPrinter;

    // Shows `current` as chosen, and looks for printers once the dialog is shown.
    PrinterSetupDialog(const ChosenReceiptPrinter &current, Choose choose,
                       PrinterSetupSources sources = {}, QWidget *parent = nullptr);
    ~PrinterSetupDialog() override;

    // The buttons' commands, each in the error guard.
    void findPrinters();   // 查找
    void probe();          // 检测
    void printTestSlip();  // 打印测试页
    void chooseSelected(); // 设为本机打印机
    void saveReport();     // 诊断报告

    // What the last command found, as the dialog shows it.
    QString resultText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The constructor's steps.
    void createWidgets();
    void layOutWidgets();
    void connectWidgets();
    void showCurrent();

    // The list from m_found and the typed address, `m_wanted` selected.
    void fillList();
    void typedAddressEdited(const QString &text);
    void typedDeviceEdited(const QString &text);
    void showAccess(const FoundPrinter &printer);
    void selectionChanged();
    void updateButtons();
    // The selected printer; a typed address is read now (XpError when it is none).
    FoundPrinter selectedPrinter() const;
    bool hasSelection() const;
    int columns() const;
    CodePage::Encoding encoding() const;
    void showResult(const QString &text);

    Choose m_choose;
    PrinterSetupSources m_sources;
    ChosenReceiptPrinter m_current; // as the settings hold it
    QList<FoundPrinter> m_found;
    // The printer to select when the list is filled again: a key of the found printer,
    // "typed" for the typed address, empty for the default CUPS queue.
    QString m_wanted;
    bool m_searched = false;

    QTreeWidget *m_list = nullptr;
    QTreeWidgetItem *m_typedGroup = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_device = nullptr;
    QRadioButton *m_paper58 = nullptr;
    QRadioButton *m_paper80 = nullptr;
    QRadioButton *m_paperOther = nullptr;
    QComboBox *m_encoding = nullptr;
    QCheckBox *m_askStatus = nullptr;
    QCheckBox *m_drawer = nullptr;
    QLabel *m_result = nullptr;
    QPushButton *m_findButton = nullptr;
    QPushButton *m_probeButton = nullptr;
    QPushButton *m_testSlipButton = nullptr;
    QPushButton *m_chooseButton = nullptr;
    QPushButton *m_reportButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    // The last test page's result in this set-up, and the code page it went in.
    QString m_testPage;
    CodePage::Encoding m_testPageEncoding = CodePage::Encoding::Gbk;
};
