/*
 * Two input habits, each attached to a widget by one function: a validator that cuts text at its
 * first line break, and an event filter that turns Enter into a click. Both helper objects are
 * children of their widget and are deleted with it.
 */
#include "KeyboardHabits.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

qsizetype firstLineBreak(const QString &text, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'\n' || text[i] == u'\r')
            return i;
    }
    return -1;
}

class EnterClicks final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Repeats are swallowed too, so a held Enter neither clicks again nor reaches the dialog.
        if (!key->isAutoRepeat())
            static_cast<QAbstractButton *>(watched)->click();
        return true;
    }
};

} // namespace

QValidator::State FirstLineValidator::validate(QString &input, int &pos) const
{
    const qsizetype lineBreak = firstLineBreak(input);
    if (lineBreak < 0)
        return Acceptable;
    // The box held no line break before, so everything from the first one up to the cursor,
    // which stands after the inserted text, is the rest of what was pasted.
    if (pos > lineBreak) {
        // Pasting "X\nY" between "ab" and "cd" gives "abX\nYcd" with the cursor at 5; removing 2
        // characters from 3 leaves "abXcd", cursor at 3.
        input.remove(lineBreak, pos - lineBreak);
        pos = int(lineBreak);
    }
    // A break still left lies behind the cursor; the text is cut there.
    const qsizetype left = firstLineBreak(input, lineBreak);
    if (left >= 0)
        input.truncate(left);
    pos = std::min(pos, int(input.size()));
    return Acceptable;
}

void KeepFirstLineOnPaste(QLineEdit *box)
{
    box->setValidator(new FirstLineValidator(box));
}

void ClickOnEnter(QAbstractButton *button)
{
    button->installEventFilter(new EnterClicks(button));
}
