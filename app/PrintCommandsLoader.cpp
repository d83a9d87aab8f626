#include "PrintCommandsLoader.h"

#include "base/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

// A program installed without its module (or with a broken one) can still do all but print.
constexpr const char *ModuleMissing
    = QT_TRANSLATE_NOOP("PrintCommands", "The print commands could not be loaded: %1");

using CreateFunction
    = PrintCommands *(*)(const QString &journalPath, const SettingsStore &settings);

// The module where it is installed (XP_PRINT_MODULE_INSTALLED, relative to the program's
// folder), else where this build put it, for the program and the tests run from the build.
QString ModulePath()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QFile::decodeName(XP_PRINT_MODULE_INSTALLED));
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return QFile::decodeName(XP_PRINT_MODULE_BUILT);
}

CreateFunction LoadCreateFunction()
{
    QLibrary module(ModulePath());
    // Every symbol now, so that a program without the module's needs fails here, not mid-print.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // QLibrary leaves the module loaded when it goes: the commands must outlive every window.
    const auto create = reinterpret_cast<CreateFunction>(module.resolve("xpCreatePrintCommands"));
    if (!create)
        throw XpError(
            QCoreApplication::translate("PrintCommands", ModuleMissing).arg(module.errorString()));
    return create;
}

} // namespace

std::unique_ptr<PrintCommands> LoadPrintCommands(const QString &journalPath,
                                                 const SettingsStore &settings)
{
    static CreateFunction create = nullptr;
    if (!create)
        create = LoadCreateFunction();
    return std::unique_ptr<PrintCommands>(create(journalPath, settings));
}
