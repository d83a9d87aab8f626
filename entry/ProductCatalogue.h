#pragma once

#include "base/Product.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Every product the shop has sold, in the order first added. A hash index beside the ordered
// array keeps look-ups flat in the catalogue's size; a name may stand more than once when a
// settings file holds it twice.
class ProductCatalogue
{
public:
    void clear();
    void append(const Product &product);
    const Products &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

    bool contains(const QString &name) const { return m_index.contains(name); }
    // Price of the first entry of that name.
    std::optional<double> price(const QString &name) const;
    // Sets the price of every entry of that name; returns false when there is none.
    bool setPrice(const QString &name, double price);

    // The products' barcodes, one code per product at most.
    const Barcodes &barcodes() const { return m_barcodes; }
    void setBarcodes(Barcodes barcodes);
    // The product a scanned code stands for; nullopt for a code nobody gave a product.
    std::optional<QString> productOfCode(const QString &code) const;
    // The code of a product; empty when it has none.
    QString codeOf(const QString &name) const;

private:
    Products m_entries;
    QHash<QString, QList<qsizetype>> m_index;
    Barcodes m_barcodes;
};
