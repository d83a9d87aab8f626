#pragma once

#include <QString>
#include <QStringView>

#include <iterator>

// How a customer paid, or was paid back. The journal keeps the word; the paper and the window
// show the name. A receipt recorded without payment facts reads as Unknown.
enum class PaymentMethod { Unknown, Cash, WeChat, Alipay, Card, Other };

// The words the journal and the shop server keep, in the order of PaymentMethod.
inline constexpr QStringView PaymentMethodWords[]
    = {u"", u"cash", u"wechat", u"alipay", u"card", u"other"};
// The names printed and shown, in the same order; the number keys of the payment box choose
// them from 1 (现金) on.
inline constexpr QStringView PaymentMethodNames[]
    = {u"未知", u"现金", u"微信", u"支付宝", u"银行卡", u"其他"};
inline constexpr int PaymentMethodCount = int(std::size(PaymentMethodWords));

inline QString PaymentMethodWord(PaymentMethod method)
{
    return PaymentMethodWords[int(method)].toString();
}

inline QString PaymentMethodName(PaymentMethod method)
{
    return PaymentMethodNames[int(method)].toString();
}

// A word this program did not write reads as unknown.
inline PaymentMethod PaymentMethodOf(QStringView word)
{
    for (int i = 1; i < PaymentMethodCount; ++i) {
        if (word == PaymentMethodWords[i])
            return PaymentMethod(i);
    }
    return PaymentMethod::Unknown;
}

// The money the till's drawer takes or pays out: cash, and the sales of a till that keeps no
// payment facts, whose customers paid at the drawer.
inline bool GoesThroughDrawer(PaymentMethod method)
{
    return method == PaymentMethod::Cash || method == PaymentMethod::Unknown;
}

// What the customer handed over and was given back, as the receipt prints it under the total.
struct PaymentLines
{
    PaymentMethod method = PaymentMethod::Cash;
    qint64 tenderedFen = 0;
    qint64 changeFen = 0;

    bool operator==(const PaymentLines &) const = default;
};
