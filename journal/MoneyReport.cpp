/*
 * Folds groups of money records, in whatever order they come, into totals per kind, the cash in
 * and out of the drawer, and a net per payment method that sales raise and voids and refunds
 * lower.
 */
#include "MoneyReport.h"

#include <array>
#include <optional>

MoneyTotals SummarizeMoney(const QList<MoneyGroup> &groups)
{
    MoneyTotals totals;
    // An empty optional marks a method without any group, so one whose sales and voids cancel out
    // is still listed, with 0.
    std::array<std::optional<qint64>, PaymentMethodCount> byMethod;
    for (const MoneyGroup &group : groups) {
        const bool drawer = GoesThroughDrawer(group.method);
        qint64 &method
            = byMethod[int(group.method)].emplace(byMethod[int(group.method)].value_or(0));
        switch (group.kind) {
        case MoneyKind::Sale:
            totals.sales += group.count;
            totals.salesFen += group.fen;
            totals.copies += group.copies;
            method += group.fen;
            if (drawer)
                totals.drawerInFen += group.fen;
            break;
        case MoneyKind::Void:
            totals.voids += group.count;
            totals.voidFen += group.fen;
            method -= group.fen;
            // A void lowers the cash taken, while a refund counts as cash paid out: a cash sale of
            // 1000, a void of 300 and a refund of 200 give 700 in and 200 out.
            if (drawer)
                totals.drawerInFen -= group.fen;
            break;
        case MoneyKind::Refund:
            totals.refunds += group.count;
            totals.refundFen += group.fen;
            method -= group.fen;
            if (drawer)
                totals.drawerOutFen += group.fen;
            break;
        }
    }
    // Walking the array by index lists the methods in the enum's order.
    for (int i = 0; i < PaymentMethodCount; ++i) {
        if (byMethod[i])
            totals.methods.append({PaymentMethod(i), *byMethod[i]});
    }
    return totals;
}
