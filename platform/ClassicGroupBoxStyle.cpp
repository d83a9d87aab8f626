/*
 * Moves a titled group box's frame up so that its top line runs through the middle of the title,
 * then paints frame and title to match. The drawing takes its rectangles from subControlRect, the
 * same method that gives the contents area, so painting and layout agree. Boxes without a title go
 * to the base style in both methods.
 */
#include "ClassicGroupBoxStyle.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

namespace {

constexpr int TitleIndent = 8; // from the group's left edge to the title
constexpr int TitleGap = 2;    // free frame line on either side of the title

} // namespace

ClassicGroupBoxStyle::ClassicGroupBoxStyle(QStyle *base)
    : QProxyStyle(base)
{}

QRect ClassicGroupBoxStyle::subControlRect(ComplexControl control,
                                           const QStyleOptionComplex *option, SubControl subControl,
                                           const QWidget *widget) const
{
    const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !group || group->text.isEmpty()
        || (subControl != SC_GroupBoxFrame && subControl != SC_GroupBoxLabel
            && subControl != SC_GroupBoxContents))
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QFontMetrics &metrics = group->fontMetrics;
    const int titleHeight = metrics.height();
    if (subControl == SC_GroupBoxLabel) {
        const int width = metrics.size(Qt::TextShowMnemonic, group->text).width();
        return QRect(group->rect.left() + TitleIndent, group->rect.top(), width, titleHeight);
    }
    QRect frame = group->rect;
    // With a title 15 pixels high the frame starts 7 below the group's top, and the contents start
    // 8 below that, at 15, just under the title. Taking the half away from the full height, rather
    // than halving twice, keeps odd heights exact.
    frame.setTop(group->rect.top() + titleHeight / 2);
    if (subControl == SC_GroupBoxFrame)
        return frame;
    return frame.adjusted(1, titleHeight - titleHeight / 2, -1, -1); // contents
}

void ClassicGroupBoxStyle::drawComplexControl(ComplexControl control,
                                              const QStyleOptionComplex *option, QPainter *painter,
                                              const QWidget *widget) const
{
    const auto *group = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    // A checkable group is painted wholly by the base style, since nothing below draws its check
    // box.
    if (control != CC_GroupBox || !group || group->text.isEmpty()
        || (group->subControls & SC_GroupBoxCheckBox)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // drawRect with a thin pen covers one pixel more than the rectangle's width and height, and
    // the light line is shifted by one more. Taking two off keeps both lines inside the frame.
    const QRect title = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    if (group->subControls & SC_GroupBoxFrame) {
        // An etched line, as classic group boxes have; the base style's frame primitive would
        // move itself below the title again.
        const QRect frame
            = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget).adjusted(0, 0, -2, -2);
        painter->save();
        // The title's area is cut out of the clip, so the line breaks there without the background
        // being painted over. The clip must be undone by restore() before the title is drawn, or
        // the title itself would be cut away.
        painter->setClipRegion(QRegion(group->rect)
                               - QRegion(title.adjusted(-TitleGap, 0, TitleGap, 0)));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(group->palette.color(QPalette::Mid));
        painter->drawRect(frame);
        painter->setPen(group->palette.color(QPalette::Light));
        painter->drawRect(frame.translated(1, 1));
        painter->restore();
    }
    if (group->subControls & SC_GroupBoxLabel) {
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        proxy()->drawItemText(painter, title, flags, group->palette, group->state & State_Enabled,
                              group->text, QPalette::WindowText);
    }
}
