#pragma once

#include <QString>

#include <array>

// A receipt has five goods lines of four cells, held as the texts the window shows.
inline constexpr int GoodsLineCount = 5;

struct GoodsLine
{
    enum Cell { Name, UnitPrice, Quantity, Amount, CellCount };

    std::array<QString, CellCount> cells;

    // A line whose name is empty is no goods line: a free place for the next add.
    bool isFree() const { return cells[Name].isEmpty(); }
};

using GoodsLines = std::array<GoodsLine, GoodsLineCount>;
