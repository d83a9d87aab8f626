#pragma once

#include <QObject>
#include <QValidator>

class QAbstractButton;
class QLineEdit;

// Habits the shop's users bring from the desktop the program comes from.

// A one-line box keeps a pasted (or dropped) text only up to its first line break, so no
// line break ever reaches a box, the receipt or printerset.ini.
class FirstLineValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
void KeepFirstLineOnPaste(QLineEdit *box);

// Enter on a focused button clicks it (Space already does). A held key clicks once.
void ClickOnEnter(QAbstractButton *button);
