#pragma once

#include <QProxyStyle>

// Group boxes drawn the way the window's coordinates assume: the frame's top line runs through
// the middle of the title, which interrupts it, so controls placed near a group's top sit inside
// the frame instead of across its line. Everything else is the base style's.
class ClassicGroupBoxStyle : public QProxyStyle
{
public:
    explicit ClassicGroupBoxStyle(QStyle *base);

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override;
};
