// The papers of the till's money: the refund slip, the void slip and the shift report, as a
// shop reads them, and each line whole on 58 mm paper.

#include "base/CodePage.h"
#include "base/Error.h"
#include "receipt/MoneySlips.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Unit = u" \r\n\n"_s;
const QString Rule = u"  "_s + QString(SlipWidth, u'*');

SlipHead head()
{
    return {{u"2"_s, u"1"_s, u"0"_s},
            u"星光咖啡馆"_s,
            QDateTime(QDate(2024, 5, 17), QTime(10, 30, 5)),
            u"张三"_s};
}

RefundSlipInput refund()
{
    RefundSlipInput in;
    in.head = head();
    in.receipt = 123;
    in.lines = {{u"农夫山泉矿泉水550ml"_s, u"2.00"_s, u"2.00"_s, 400},
                {u"特浓意式咖啡"_s, u"36.00"_s, u"0.50"_s, 1800}};
    in.method = PaymentMethod::WeChat;
    return in;
}

ShiftSlipInput shift()
{
    ShiftSlipInput in;
    in.head = head();
    in.receipts = 3;
    in.salesFen = 8180;
    in.voids = 1;
    in.voidFen = 4380;
    in.refunds = 1;
    in.refundFen = 400;
    in.copies = 1;
    in.reprints = 2;
    in.methods = {{PaymentMethod::Unknown, 700}, {PaymentMethod::Cash, 2700}};
    in.floatFen = 10000;
    in.expectedFen = 13400;
    in.countedFen = 13350;
    return in;
}

// Every line but the merchant's within the margin and SlipWidth bytes.
void checkWidth(const QString &slip)
{
    const QStringList lines = slip.split(u'\n');
    for (const QString &line : lines.mid(2)) {
        const QString text = line.section(u'\r', -1);
        QVERIFY2(CodePage::AnsiLength(text) <= 2 + SlipWidth, qPrintable(text));
    }
}

} // namespace

class TestMoneySlips : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The refund slip: the original's number, the goods with negative figures, the amount in
    // figures and capitals, and how it was paid back.
    void refundSlip()
    {
        const QString slip = ComposeRefundSlip(refund());
        QCOMPARE(slip, Unit
                           + u"星光咖啡馆\n"_s
                             u"  退货单\n"_s
                             u"  原小票号:000123\n"_s
                             u"  时间:2024/05/17 10:30:05\n"_s
                             u"  开票员:张三\n"_s
                           + Rule + u"\n"_s
                           + u"  农夫山泉矿泉水550ml\n"_s
                             u"              2.00 x -2.00 = -4.00\n"_s
                             u"  特浓意式咖啡\n"_s
                             u"            36.00 x -0.50 = -18.00\n"_s
                           + Rule + u"\n"_s
                           + u"  退款合计:                 -22.00\n"_s
                             u"  退款大写:贰拾贰元整\n"_s
                             u"  退款方式:微信\n"_s);
        checkWidth(slip);
    }

    void voidSlip()
    {
        const QString slip = ComposeVoidSlip({head(), 123, 4380, u"开错小票"_s});
        QCOMPARE(slip, Unit
                           + u"星光咖啡馆\n"_s
                             u"  作废 小票号 000123\n"_s
                           + Rule + u"\n"_s
                           + u"  合计:                      43.80\n"_s
                             u"  原因:开错小票\n"_s
                             u"  时间:2024/05/17 10:30:05\n"_s
                             u"  开票员:张三\n"_s
                           + Rule + u"\n"_s);
        checkWidth(slip);
    }

    // The shift report closes with the cash counted and the difference; the X report has
    // neither.
    void shiftReport()
    {
        const QStringList lines = ComposeShiftSlip(shift()).split(u'\n');
        for (const QString &line :
             {u"  交班单"_s, u"  销售:                      81.80"_s,
              u"  作废:                 1 / -43.80"_s, u"  退货:                  1 / -4.00"_s,
              u"  净额:                      34.00"_s, u"  未知:                       7.00"_s,
              u"  现金:                      27.00"_s, u"  备用金:                   100.00"_s,
              u"  应有现金:                 134.00"_s, u"  实点现金:                 133.50"_s,
              u"  差额:                      -0.50"_s})
            QVERIFY2(lines.contains(line), qPrintable(line + u" in\n"_s + lines.join(u'\n')));
        checkWidth(ComposeShiftSlip(shift()));

        ShiftSlipInput x = shift();
        x.closes = false;
        x.countedFen.reset();
        const QString report = ComposeShiftSlip(x);
        QVERIFY(report.contains(u"  X 报表(未交班)\n"_s));
        QVERIFY(!report.contains(u"交班单"_s));
        QVERIFY(!report.contains(u"实点现金"_s));
        QVERIFY(!report.contains(u"差额"_s));
    }

    // A bad margin box stops the slip as it stops the receipt.
    void badMarginRefused()
    {
        RefundSlipInput in = refund();
        in.head.margins.blankAfter = u"x"_s;
        QVERIFY_THROWS_EXCEPTION(XpError, ComposeRefundSlip(in));
    }
};

QTEST_GUILESS_MAIN(TestMoneySlips)
#include "tst_moneyslips.moc"
