#pragma once

// The main window of the receipt program.
//
// Data flow: the window's controls hold the receipt being built. Each handler reads its
// controls, hands the texts to the core (entry/ for goods entry, receipt/ for the receipt text,
// settings/ for printerset.ini) and writes the results back. The print command saves the
// settings file, composes the whole receipt and sends it to the default printer as one job.
// The ProductCatalogue and the print font record are the only state outside the controls.
// Errors are XpError exceptions carrying the user's message; every handler runs inside one
// guard that shows them in the standard error box.

#include "entry/ProductCatalogue.h"
#include "settings/FontString.h"
#include "settings/Settings.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TForm_main;
}

class TForm_main : public QWidget
{
    Q_OBJECT

public:
    // settingsPath: the settings file; by default printerset.ini beside the executable.
    explicit TForm_main(const QString &settingsPath = DefaultSettingsPath(),
                        QWidget *parent = nullptr);
    ~TForm_main() override;

    static QString DefaultSettingsPath();

    const ProductCatalogue &catalogue() const { return m_catalogue; }
    const FontRecord &printFont() const { return m_printFont; }
    QString settingsPath() const { return m_settingsPath; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Event handlers.
    void Button3Click();
    void Button2Click();
    void FormCreate();
    void Button4Click();
    void ComboBox1Change();
    void Edit2Change();
    void Edit3Change();
    void Button1Click();

    void LoadSettings();
    void SaveSettings();
    void PrintReceipt();

    void setPrintFont(const FontRecord &font);
    WindowSettings currentSettings() const;
    void applySettings(const WindowSettings &s);

    std::unique_ptr<Ui::TForm_main> ui;
    ProductCatalogue m_catalogue;
    FontRecord m_printFont;
    QString m_settingsPath;
    SettingsPart m_loaded = SettingsPart::Complete;
    bool m_centred = false;
};
