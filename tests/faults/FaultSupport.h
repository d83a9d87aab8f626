#pragma once

// Shared by the fault tests: a folder made read-only for root too, and settings whose every
// part tells which save wrote it.

#include "common/ReadOnlyFolder.h"
#include "settings/Settings.h"

#include <QString>

// The settings the save number `generation` writes: every product, operator and text carries
// the number, so a file that mixes two saves shows it.
inline Settings GenerationSettings(int generation, int products)
{
    Settings s;
    const QString tag = QString::number(generation);
    s.products.reserve(products);
    for (int i = 0; i < products; ++i)
        s.products.append({QStringLiteral(u"商品%1-%2").arg(tag).arg(i), generation + 0.5});
    s.operators = {QStringLiteral(u"开票员") + tag, QStringLiteral("op") + tag};
    s.margins.leadingSpaces = s.margins.blankBefore = s.margins.blankAfter = tag;
    s.merchant.phone = QStringLiteral(u"电话") + tag;
    s.merchant.closing = QStringLiteral(u"谢谢") + tag;
    s.merchant.address = QStringLiteral(u"地点") + tag;
    s.merchant.name = QStringLiteral(u"商户") + tag;
    return s;
}

// Just over a megabyte of UTF-8, Chinese and ASCII, ending in a blank.
inline QString MegabyteText()
{
    const QString unit = QStringLiteral(u"墨梭茶社 Mosuo tea house; ");
    const qsizetype unitBytes = unit.toUtf8().size();
    return unit.repeated((1024 * 1024 + unitBytes - 1) / unitBytes);
}
