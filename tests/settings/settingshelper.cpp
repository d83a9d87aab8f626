// Finds printerset.ini as the program does for a program folder and a configuration folder
// (argv[1], argv[2]), loads it, sets the merchant name to argv[3] and saves it. Prints where it
// read and where it saved. The location test runs it as a user who is not root.

#include "base/Error.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const SettingsFiles files
        = ChooseSettingsFiles(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::printf("%s\n%s\n", qPrintable(files.readFrom), qPrintable(files.saveTo));
    Settings s;
    LoadSettingsFile(files.readFrom, s);
    s.merchant.name = QString::fromLocal8Bit(argv[3]);
    try {
        SaveSettingsFile(files.saveTo, s, files.readFrom);
    } catch (const XpError &e) {
        std::printf("%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
