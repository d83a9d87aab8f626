/*
 * Keeps products in a list, with a hash from each name to its positions there, and barcodes in a
 * list of their own. Entries are added at the end and dropped only all together, so stored
 * positions stay right.
 */
#include "ProductCatalogue.h"

void ProductCatalogue::clear()
{
    m_entries.clear();
    m_index.clear();
    m_barcodes.clear();
}

void ProductCatalogue::setBarcodes(Barcodes barcodes)
{
    m_barcodes = std::move(barcodes);
}

std::optional<QString> ProductCatalogue::productOfCode(const QString &code) const
{
    // Barcodes have no index: the list is scanned and the first match wins.
    for (const Barcode &barcode : m_barcodes) {
        if (barcode.code == code)
            return barcode.product;
    }
    return std::nullopt;
}

QString ProductCatalogue::codeOf(const QString &name) const
{
    for (const Barcode &barcode : m_barcodes) {
        if (barcode.product == name)
            return barcode.code;
    }
    return QString();
}

void ProductCatalogue::append(const Product &product)
{
    // The size before the append is the new entry's position, so this must come first.
    m_index[product.name].append(m_entries.size());
    m_entries.append(product);
}

std::optional<double> ProductCatalogue::price(const QString &name) const
{
    const auto it = m_index.constFind(name);
    if (it == m_index.constEnd())
        return std::nullopt;
    // append creates each position list with an element, so front() exists.
    return m_entries.at(it->front()).unitPrice;
}

bool ProductCatalogue::setPrice(const QString &name, double price)
{
    const auto it = m_index.constFind(name);
    if (it == m_index.constEnd())
        return false;
    for (qsizetype i : *it)
        m_entries[i].unitPrice = price;
    return true;
}
