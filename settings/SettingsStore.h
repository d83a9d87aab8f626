#pragma once

#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

#include <QObject>
#include <QStringList>

// The settings of this run, in one place that the main window and the print commands share:
// the window loads, changes and saves them, the commands read the sections they print by when
// they print. The store holds what the last load read or the last save wrote (or set() gave it
// since), except the window's lists (products and operators), which the window's controls hold
// between a load and a save.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    // `files`: where printerset.ini is read from and saved to (see ChooseSettingsFiles); none
    // for settings held in memory only.
    explicit SettingsStore(SettingsFiles files = {}, QObject *parent = nullptr);
    ~SettingsStore() override;

    const SettingsFiles &files() const { return m_files; }
    // Every section as the file has it, the window's lists excepted.
    const Settings &settings() const { return m_settings; }

    // The sections as the program uses them (SettingsInUse).
    const ReceiptPrinterSetup &receiptPrinter() const { return m_inUse.receiptPrinter; }
    const ReceiptPaper &paper() const { return m_inUse.paper; }
    const ReceiptContent &receiptContent() const { return m_inUse.receiptContent; }
    const ShopServerSetup &shopServer() const { return m_inUse.shopServer; }
    const CounterSetup &counter() const { return m_inUse.counter; }

    // Reads the file over `settings` (LoadSettingsFile) and holds the result. Returns the
    // message of each entry that could not be read.
    QStringList load(Settings &settings);
    // Holds `settings` from now on; nothing is saved.
    void set(Settings settings);
    // Writes `settings` to the file and holds them from now on. Throws XpError as
    // SaveSettingsFile does; what the store holds is not changed then.
    void save(Settings settings);

signals:
    // The settings held have been replaced (a load, a set or a save).
    void changed();

private:
    void hold(Settings settings);

    SettingsFiles m_files;
    Settings m_settings;
    Settings m_inUse;
};
