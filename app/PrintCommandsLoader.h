#pragma once

#include "commands/PrintCommands.h"

#include <QString>

#include <memory>

// The commands on the journal at `journalPath`, by `settings` (which must outlive them), from
// the module printcommands.so, which the first call loads. Throws XpError when the module
// cannot be loaded.
std::unique_ptr<PrintCommands> LoadPrintCommands(const QString &journalPath,
                                                 const SettingsStore &settings);
