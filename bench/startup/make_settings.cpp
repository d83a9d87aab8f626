// Writes a shop's printerset.ini with the given number of products, for the start-up runs.
//
//   make_settings PRODUCTS PATH

#include "BenchData.h"

#include "base/Error.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: make_settings PRODUCTS PATH\n", stderr);
        return 2;
    }
    try {
        SaveSettingsFile(QString::fromLocal8Bit(argv[2]),
                         BenchData::ShopSettings(std::atoi(argv[1])));
    } catch (const XpError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
