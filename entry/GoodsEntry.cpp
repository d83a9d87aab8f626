/*
 * Does the arithmetic and checks behind adding a goods line, from box texts to texts ready to
 * show. The two box calculations answer nullopt for text that does not convert, while PrepareAdd
 * throws, because by then the add has been asked for. PrepareAdd only computes its result;
 * RememberProduct is the one that changes data, in the catalogue.
 */
#include "GoodsEntry.h"

#include "base/Conversions.h"
#include "base/Error.h"

#include <QCoreApplication>

#include <cmath>

namespace GoodsEntry {

using namespace Conversions;

std::optional<QString> AmountFromQuantity(const QString &price, const QString &quantity)
{
    double p = 0;
    double q = 0;
    if (!TryStrToFloat(price, &p) || !TryStrToFloat(quantity, &q))
        return std::nullopt;
    // Two finite numbers can still overflow to infinity when multiplied, hence the check that
    // follows.
    const double amount = p * q;
    if (!std::isfinite(amount))
        return std::nullopt;
    return FormatMoney(amount);
}

std::optional<QString> QuantityFromAmount(const QString &amount, const QString &price)
{
    if (amount.isEmpty() || price.isEmpty())
        return std::nullopt;
    double a = 0;
    double p = 0;
    if (!TryStrToFloat(amount, &a) || !TryStrToFloat(price, &p) || p == 0)
        return std::nullopt;
    const double quantity = a / p;
    if (!std::isfinite(quantity))
        return std::nullopt;
    return FormatMoney(quantity);
}

// The lowest free index wins, so a gap between filled lines is used before the lines after it.
std::optional<int> FirstFreeLine(const GoodsLines &lines)
{
    for (int i = 0; i < GoodsLineCount; ++i) {
        if (lines[i].isFree())
            return i;
    }
    return std::nullopt;
}

// The total is not tested, because PrepareAdd takes an empty total as 0.
bool NothingToAdd(const AddInput &input)
{
    return input.name.isEmpty() || input.price.isEmpty() || input.quantity.isEmpty()
           || input.amount.isEmpty();
}

AddLine PrepareAdd(const AddInput &input)
{
    const double total = input.total.isEmpty() ? 0.0 : StrToFloat(input.total);
    const double amount = StrToFloat(input.amount);
    const double price = StrToFloat(input.price);
    const double quantity = StrToFloat(input.quantity);

    // A sum past the largest double would print as "inf" and block every later add.
    if (!std::isfinite(total + amount))
        throw XpError(TotalTooLargeText(input.total, input.amount));
    // A sale takes goods out: a zero or negative line would count in the day as a sale.
    // Refunds are records of their own, made from the journal window.
    if (std::round(quantity * 100) <= 0)
        throw XpError(NotPositiveText(QuantityBox));
    // An amount of 0.004 becomes 0.4, rounds to 0 and is refused; 0.006 rounds to 1 and passes.
    if (std::round(amount * 100) <= 0)
        throw XpError(NotPositiveText(AmountBox));

    AddLine line;
    line.total = FormatMoney(total + amount);
    line.line.cells = {input.name, FormatMoney(price), FormatMoney(quantity), FormatMoney(amount)};
    // The cell holds the formatted price, while this keeps the number as converted.
    line.price = price;
    return line;
}

// `box` is the untranslated key, such as QuantityBox; its translation is looked up here.
QString NotPositiveText(const char *box)
{
    return QCoreApplication::translate("GoodsEntry", "The %1 must be more than 0.00")
        .arg(QCoreApplication::translate("GoodsEntry", box));
}

QString TotalTooLargeText(const QString &total, const QString &amount)
{
    return QCoreApplication::translate("GoodsEntry", "The total %1 plus the amount %2 is too large")
        .arg(total, amount);
}

bool RememberProduct(ProductCatalogue &catalogue, const QString &name, double price)
{
    // setPrice fails only when no entry has the name, so an append here cannot duplicate one.
    if (catalogue.setPrice(name, price))
        return false;
    catalogue.append({name, price});
    return true;
}

} // namespace GoodsEntry
