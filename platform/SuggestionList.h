#pragma once

#include <QObject>
#include <QStringList>

class QLineEdit;
class QListWidget;

// Names offered under a box while the cashier types into it. The list is part of the window,
// not a pop-up: it takes no focus and holds no mouse grab, so the next click goes where it
// points. Up and Down move through it; Enter takes the current name into the box (and goes on
// to the box's own Enter); Escape, leaving the box or a click elsewhere closes it.
class SuggestionList : public QObject
{
    Q_OBJECT

public:
    // `keys` is the widget that takes the box's keys and focus: the box, or the combo box it
    // is the editor of.
    explicit SuggestionList(QLineEdit *box, QWidget *keys = nullptr);

    // Offers `names`; `takeFirst` makes the first one current, so that Enter takes it.
    void offer(const QStringList &names, bool takeFirst);
    void close();
    bool isOpen() const;
    // The list as shown, for tests.
    QListWidget *list() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take(const QString &name);
    void place();

    QLineEdit *m_box;
    QWidget *m_keys;
    QListWidget *m_list;
    bool m_taking = false; // the box changes because a name was taken: nothing to offer
};
