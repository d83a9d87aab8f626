#pragma once

#include <QList>
#include <QString>

// One known product: its name and the unit price it was last added at.
struct Fsp
{
    QString pm;    // product name, compared exactly
    double dj = 0; // unit price
};

using Fsps = QList<Fsp>;
