#pragma once

// How the counter takes money and hands out paper, as the settings file's [counter] payment and
// [receipt] copies keys describe it. Off by default: 打印 then prints one receipt at once, as it
// always did.
struct CounterSetup
{
    static constexpr int MaxCopies = 3;

    bool payment = false; // 打印 first asks what the customer paid and how (the 收款 box)
    int copies = 1; // copies of each sale in one job, labelled 顾客联, 商户联, 存根联

    bool operator==(const CounterSetup &) const = default;
};
