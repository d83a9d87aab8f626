// Saves the settings file at argv[1] with argv[2] products over and over, one generation after
// the other, until it is killed. Prints "saving" once the first save has begun.

#include "FaultSupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int products = std::atoi(argv[2]);
    std::puts("saving");
    std::fflush(stdout);
    for (int generation = 1;; ++generation)
        SaveSettingsFile(path, GenerationSettings(generation, products));
}
