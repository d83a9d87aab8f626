#pragma once

#include <QDateEdit>

// A date box with a drop-down calendar. Tab leaves it for the next control, as in every other
// box of the window; the arrow keys move between year, month and day.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr)
        : QDateEdit(parent)
    {}

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
