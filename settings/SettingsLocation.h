#pragma once

#include <QString>

// Where printerset.ini lives: beside the executable, as it always has, when that folder can
// be written or the file there exists and can be written; otherwise (an installed program in a
// system folder) in the user's configuration folder, so that printing never fails on it.
QString ChooseSettingsPath(const QString &executableDir, const QString &configDir);

inline const QString SettingsFileName = QStringLiteral("printerset.ini");
