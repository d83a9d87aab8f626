/*
 * Builds the fixed test data the benchmarks run on: numbered products, a settings object holding
 * them, and one filled-in receipt. Names and prices are computed from the index alone, with no
 * random source or stored state, so a caller can rebuild the name or price of a listed product
 * from its position. The product list feeds the settings, while the receipt stands apart with
 * literal text of its own.
 */
#pragma once

// Product lists that look like a small shop's: a brand, an article and a pack size, with
// prices in yuan and fen. The same index always gives the same product, so runs compare.

#include "entry/ProductCatalogue.h"
#include "receipt/Receipt.h"
#include "settings/Settings.h"

#include <QString>
#include <QStringList>

#include <array>

namespace BenchData {

// The order and length of these tables are part of the data: changing either gives existing
// indexes other names, and results no longer compare with earlier runs. An entry removed without
// lowering the array size leaves a null pointer at the end.
inline const std::array<const char16_t *, 40> Brands
    = {u"康师傅", u"统一",     u"农夫山泉", u"娃哈哈",   u"蒙牛",   u"伊利",   u"光明",
       u"青岛",   u"雪花",     u"百威",     u"可口可乐", u"百事",   u"旺旺",   u"达利园",
       u"好丽友", u"三只松鼠", u"良品铺子", u"洽洽",     u"卫龙",   u"海天",   u"李锦记",
       u"老干妈", u"金龙鱼",   u"鲁花",     u"福临门",   u"五粮液", u"茅台",   u"汾酒",
       u"红牛",   u"东鹏",     u"元气森林", u"农心",     u"白象",   u"今麦郎", u"思念",
       u"三全",   u"湾仔码头", u"双汇",     u"雨润",     u"徐福记"};

inline const std::array<const char16_t *, 50> Articles
    = {u"矿泉水", u"纯净水",   u"绿茶",     u"红茶",   u"冰红茶", u"茉莉花茶", u"乌龙茶", u"酸奶",
       u"纯牛奶", u"豆奶",     u"啤酒",     u"白酒",   u"黄酒",   u"可乐",     u"雪碧",   u"橙汁",
       u"苹果汁", u"椰汁",     u"功能饮料", u"苏打水", u"方便面", u"挂面",     u"饼干",   u"薯片",
       u"瓜子",   u"花生",     u"牛肉干",   u"火腿肠", u"辣条",   u"巧克力",   u"糖果",   u"面包",
       u"蛋黄派", u"速冻水饺", u"汤圆",     u"酱油",   u"香醋",   u"蚝油",     u"辣椒酱", u"食用油",
       u"大米",   u"面粉",     u"白糖",     u"食盐",   u"鸡精",   u"卫生纸",   u"洗衣粉", u"洗洁精",
       u"牙膏",   u"香皂"};

inline const std::array<const char16_t *, 50> Packs = {
    u"250ml",  u"330ml",  u"500ml",  u"550ml",  u"600ml", u"1L",     u"1.5L",   u"2L",    u"5L",
    u"50g",    u"100g",   u"125g",   u"150g",   u"200g",  u"250g",   u"400g",   u"500g",  u"1kg",
    u"2.5kg",  u"5kg",    u"10kg",   u"单瓶",   u"单罐",  u"单袋",   u"单盒",   u"单包",  u"2瓶装",
    u"4瓶装",  u"6瓶装",  u"12瓶装", u"24瓶装", u"6罐装", u"12罐装", u"24罐装", u"3袋装", u"5袋装",
    u"10袋装", u"家庭装", u"经济装", u"礼盒装", u"整箱",  u"半箱",   u"散装",   u"称重",  u"大包",
    u"中包",   u"小包",   u"特惠装", u"促销装", u"组合装"};

// Unique for index < 100,000 (40 x 50 x 50).
inline QString ProductName(int index)
{
    // The index is read as a mixed-radix number, with the brand changing fastest, then the
    // article, then the pack. Index 42 gives brand 2, article 1 and pack 0: 农夫山泉纯净水250ml.
    const int brand = index % int(Brands.size());
    const int article = (index / int(Brands.size())) % int(Articles.size());
    const int pack = (index / int(Brands.size() * Articles.size())) % int(Packs.size());
    QString name = QString::fromUtf16(Brands[brand]) + QString::fromUtf16(Articles[article])
                   + QString::fromUtf16(Packs[pack]);
    // From 100,000 on the three parts repeat, so the index is appended to keep names distinct:
    // 100,000 has the parts of index 0 but ends in its own number.
    if (index >= int(Brands.size() * Articles.size() * Packs.size()))
        name += QString::number(index);
    return name;
}

// Prices from 0.50 to 199.99 yuan, in fen.
inline double ProductPrice(int index)
{
    // 7919 shares no factor with 19950, so neighbouring products get scattered prices and none
    // repeats within 19,950 indexes. Index 3 gives 23757 % 19950 = 3807, so 38.57. The product is
    // computed in int, which holds it up to index 271,181.
    return 0.5 + double((index * 7919) % 19950) / 100.0;
}

inline Products MakeProducts(int count)
{
    Products products;
    products.reserve(count);
    // Position i holds product i, which lets callers look up a listed product by calling
    // ProductName again. A count of zero gives an empty list.
    for (int i = 0; i < count; ++i)
        products.append(Product{ProductName(i), ProductPrice(i)});
    return products;
}

// A shop's settings file contents around `products` products.
inline Settings ShopSettings(int products)
{
    Settings s;
    s.products = MakeProducts(products);
    s.operators = {QStringLiteral(u"张三"), QStringLiteral(u"李四"), QStringLiteral(u"王五")};
    // Margins are text, as in the receipt input below.
    s.margins.leadingSpaces = QStringLiteral("4");
    s.margins.blankBefore = QStringLiteral("3");
    s.margins.blankAfter = QStringLiteral("3");
    s.merchant.phone = QStringLiteral(u"（0571）88886666");
    s.merchant.closing = QStringLiteral(u"谢谢惠顾，欢迎下次光临！");
    s.merchant.address = QStringLiteral(u"杭州市西湖区文三路100号");
    s.merchant.name = QStringLiteral(u"墨梭便利店");
    return s;
}

// A full receipt: five goods lines, Chinese and mixed names, one of 24 bytes.
inline ReceiptInput FullReceipt()
{
    using namespace Qt::StringLiterals;
    ReceiptInput in;
    in.margins.leadingSpaces = u"2"_s;
    in.margins.blankBefore = u"3"_s;
    in.margins.blankAfter = u"5"_s;
    in.merchantName = u"星光咖啡馆"_s;
    in.date = QDate(2013, 7, 24);
    in.operatorName = u"张三"_s;
    // Each line is name, unit price, quantity and amount, all as text. Nothing here calculates
    // them, so an edited price or quantity needs its amount and the total edited too: 7.00 + 24.00
    // + 36.00 + 3.00 + 12.80 = 82.80.
    in.lines[0] = {u"康师傅冰红茶"_s, u"3.50"_s, u"2.00"_s, u"7.00"_s};
    in.lines[1] = {u"农夫山泉矿泉水550ml"_s, u"2.00"_s, u"12.00"_s, u"24.00"_s};
    in.lines[2] = {u"特浓意式咖啡双份加奶泡糖"_s, u"36.00"_s, u"1.00"_s, u"36.00"_s};
    in.lines[3] = {u"Cola可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s};
    in.lines[4] = {u"达利园蛋黄派"_s, u"12.80"_s, u"1.00"_s, u"12.80"_s};
    in.total = u"82.80"_s;
    in.address = u"昆明市人民中路1号"_s;
    in.phone = u"0871-1234567"_s;
    in.closing = u"谢谢惠顾，欢迎再来！"_s;
    return in;
}

} // namespace BenchData
