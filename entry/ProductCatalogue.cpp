#include "ProductCatalogue.h"

void ProductCatalogue::clear()
{
    m_entries.clear();
    m_index.clear();
}

void ProductCatalogue::append(const Product &product)
{
    m_index[product.name].append(m_entries.size());
    m_entries.append(product);
}

std::optional<double> ProductCatalogue::price(const QString &name) const
{
    const auto it = m_index.constFind(name);
    if (it == m_index.constEnd())
        return std::nullopt;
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
