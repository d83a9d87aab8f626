#pragma once

#include "base/GoodsLine.h"
#include "entry/ProductCatalogue.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <optional>

// The goods-entry rules of the main window, on the boxes' texts.
namespace GoodsEntry {

// Amount = unit price x quantity as the amount box shows it; nullopt when either box does
// not convert (the box then keeps its text).
std::optional<QString> AmountFromQuantity(const QString &price, const QString &quantity);

// Quantity = amount / unit price; nullopt when a box is empty, does not convert, or the price
// is zero.
std::optional<QString> QuantityFromAmount(const QString &amount, const QString &price);

// The product box, unit price, quantity, amount and total boxes at the moment of an add.
struct AddInput
{
    QString name;
    QString price;
    QString quantity;
    QString amount;
    QString total;
};

// What an add writes: the new total text, the goods line, the price remembered.
struct AddLine
{
    QString total;
    GoodsLine line;
    double price = 0;
};

// The place an add fills: the first free line, or nothing when all are taken.
std::optional<int> FirstFreeLine(const GoodsLines &lines);

// True when the add has nothing to do: an empty product, price, quantity or amount box.
bool NothingToAdd(const AddInput &input);

// Converts every box first (total when not empty, amount, unit price, quantity) so that a
// failing box changes nothing; throws XpError naming the first box that fails. A quantity or
// an amount that is not above zero once rounded to two decimals is refused, naming its box.
AddLine PrepareAdd(const AddInput &input);

// The boxes a refusal names, translated in the context "GoodsEntry".
inline constexpr const char *QuantityBox = QT_TRANSLATE_NOOP("GoodsEntry", "quantity");
inline constexpr const char *AmountBox = QT_TRANSLATE_NOOP("GoodsEntry", "amount");
// The refusal of a quantity or amount that is zero or below.
QString NotPositiveText(const char *box);

// The refusal of an add whose new total is past the largest number.
QString TotalTooLargeText(const QString &total, const QString &amount);

// Remembers the price of a product: every entry of that name takes it, or a new entry is
// appended. Returns true when the product is new (the product list must grow with it).
bool RememberProduct(ProductCatalogue &catalogue, const QString &name, double price);

} // namespace GoodsEntry
