#pragma once

#include <QString>

inline constexpr QStringView SettingsFileName = u"printerset.ini";

// Where printerset.ini is read from and saved to.
struct SettingsFiles
{
    QString readFrom;
    QString saveTo;
};

// Beside the executable, as it always was, when that file or its folder can be written (a
// writable file in a folder that is not is written in place). Otherwise the user's
// configuration folder: its file when it exists; else a file beside the executable is read, as
// the starting point, and every save goes to the configuration folder.
SettingsFiles ChooseSettingsFiles(const QString &executableDir, const QString &configDir);
