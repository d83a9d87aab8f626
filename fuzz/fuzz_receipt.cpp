// ComposeReceipt on arbitrary boxes. It throws XpError exactly when one of the number boxes
// does not convert (or the total cannot be written in capitals); otherwise the receipt has
// the blank units, the boxes' texts and the fixed lines where they belong.

#include "FuzzSupport.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "receipt/Capitals.h"
#include "receipt/Receipt.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

namespace {

const QString BlankUnit = QStringLiteral(" \r\n\n");
constexpr int MaxBlankUnits = 1000; // as in Receipt.cpp: larger counts are capped

QString text(FuzzedDataProvider &in, std::size_t maxLength)
{
    return QString::fromStdString(in.ConsumeRandomLengthString(maxLength));
}

// Whether the number boxes convert, as ComposeReceipt reads them.
bool boxesConvert(const ReceiptInput &r, int *before, int *after, int *spaces, QString *capitals)
{
    double total = 0;
    if (!Conversions::TryStrToInt(r.margins.leadingSpaces, spaces)
        || !Conversions::TryStrToInt(r.margins.blankBefore, before)
        || !Conversions::TryStrToFloat(r.total, &total)
        || !Conversions::TryStrToInt(r.margins.blankAfter, after))
        return false;
    try {
        *capitals = AmountInCapitals(total);
    } catch (const XpError &) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    ReceiptInput r;
    r.margins.leadingSpaces = text(in, 12);
    r.margins.blankBefore = text(in, 12);
    r.margins.blankAfter = text(in, 12);
    r.total = text(in, 40);
    r.date = QDate::fromJulianDay(in.ConsumeIntegralInRange<qint64>(-1, 6'000'000));
    r.merchantName = text(in, 64);
    r.operatorName = text(in, 32);
    r.address = text(in, 64);
    r.phone = text(in, 32);
    r.closing = text(in, 64);
    for (GoodsLine &line : r.lines) {
        for (QString &cell : line.cells)
            cell = text(in, 32);
    }

    int before = 0, after = 0, spaces = 0;
    QString capitals;
    const bool converts = boxesConvert(r, &before, &after, &spaces, &capitals);
    const QStringList boxes{Escaped(r.margins.leadingSpaces), Escaped(r.margins.blankBefore),
                            Escaped(r.margins.blankAfter), Escaped(r.total)};
    QString out;
    try {
        out = ComposeReceipt(r);
    } catch (const XpError &e) {
        Check(!converts, "ComposeReceipt refused boxes that convert",
              boxes + QStringList{e.message()});
        return 0;
    }
    Check(converts, "ComposeReceipt took a box that does not convert", boxes);

    const QString head
        = BlankUnit.repeated(std::clamp(before, 0, MaxBlankUnits)) + r.merchantName + u'\n';
    Check(out.startsWith(head), "the receipt does not start with the blank units and the merchant",
          boxes);
    const QString prefix(std::clamp(spaces, 0, 41), u' ');
    const QString tail = prefix + WebsiteAddress.toString() + u'\n'
                         + BlankUnit.repeated(std::clamp(after, 0, MaxBlankUnits));
    Check(out.endsWith(tail), "the receipt does not end with the web site and the blank units",
          boxes);
    Check(out.contains(prefix + QStringLiteral(u"合计大写:") + capitals + QStringLiteral(u"整\n")),
          "the capitals line is missing", boxes);
    Check(out.contains(prefix + QStringLiteral(u"合计小写:") + r.total + u'\n'),
          "the figures line is missing", boxes);
    // A goods line keeps its name as typed, even the characters the code page lacks: those
    // are drawn, never turned into "?".
    for (const GoodsLine &line : r.lines) {
        const QString &cell = line.cells[GoodsLine::Name];
        if (!line.isFree())
            Check(out.contains(prefix + cell), "a goods line is missing", {Escaped(cell)});
    }
    return 0;
}
