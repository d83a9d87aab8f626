#include "SettingsStore.h"

#include <utility>

SettingsStore::SettingsStore(SettingsFiles files, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
{}

SettingsStore::~SettingsStore() = default;

QStringList SettingsStore::load(Settings &settings)
{
    const QStringList problems = LoadSettingsFile(m_files.readFrom, settings);
    hold(settings);
    return problems;
}

void SettingsStore::set(Settings settings)
{
    hold(std::move(settings));
}

void SettingsStore::save(Settings settings)
{
    SaveSettingsFile(m_files.saveTo, settings, m_files.readFrom);
    hold(std::move(settings));
}

void SettingsStore::hold(Settings settings)
{
    // The window's catalogue and lists hold these; a second reference here would make the
    // catalogue copy its whole list at its next change.
    settings.products.clear();
    settings.operators.clear();
    m_inUse = SettingsInUse(settings);
    m_settings = std::move(settings);
    emit changed();
}
