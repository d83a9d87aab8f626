#pragma once

#include <QList>
#include <QString>

// One known product: its name and the unit price it was last added at.
struct Product
{
    QString name; // compared exactly
    double unitPrice = 0;
};

using Products = QList<Product>;
