#pragma once

// Settings as readable lines, so that a comparison that fails shows which field differs.

#include "settings/FontString.h"
#include "settings/Settings.h"

#include <QStringList>

// Products as "name = price", the price with every digit, so a rounding slip shows.
inline QStringList describe(const Products &products)
{
    QStringList lines;
    for (const Product &p : products)
        lines.append(p.name + QStringLiteral(" = ") + QString::number(p.unitPrice, 'g', 17));
    return lines;
}

// Every field of the window's state.
inline QStringList describe(const Settings &s)
{
    return describe(s.products)
           + QStringList{QStringLiteral("operators: ") + s.operators.join(QStringLiteral(", ")),
                         QStringLiteral("font: ") + FontToString(s.font),
                         QStringLiteral("qkg: ") + s.margins.leadingSpaces,
                         QStringLiteral("qk: ") + s.margins.blankBefore,
                         QStringLiteral("hk: ") + s.margins.blankAfter,
                         QStringLiteral("phone: ") + s.merchant.phone,
                         QStringLiteral("closing: ") + s.merchant.closing,
                         QStringLiteral("address: ") + s.merchant.address,
                         QStringLiteral("merchant: ") + s.merchant.name};
}
