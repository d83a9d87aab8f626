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

// A code a barcode scanner reads off a product's pack, and the product it stands for.
struct Barcode
{
    QString code;
    QString product; // a product's name, compared exactly

    bool operator==(const Barcode &) const = default;
};

using Barcodes = QList<Barcode>;
