/*
 * Keeps a list of names under a line edit and steers it by keys caught before their widget sees
 * them. offer fills, places and shows the list; the event filter on m_keys then moves the current
 * row, closes the list or hands the row's name to take, as a click does. m_taking is set while
 * take writes the box, so an offer made in answer to that change is ignored.
 */
#include "SuggestionList.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace {

constexpr int ShownRows = 8;

} // namespace

SuggestionList::SuggestionList(QLineEdit *box, QWidget *keys)
    : QObject(box)
    , m_box(box)
    , m_keys(keys ? keys : box)
    , m_list(new QListWidget(box->window()))
{
    m_list->setObjectName(m_keys->objectName() + QStringLiteral("Suggestions"));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFont(box->font());
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->hide();
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { take(item->text()); });
    m_keys->installEventFilter(this);
}

void SuggestionList::offer(const QStringList &names, bool takeFirst)
{
    if (m_taking)
        return;
    m_list->clear();
    // Names that arrive after the box lost focus must not open the list again.
    if (names.isEmpty() || !m_box->hasFocus()) {
        close();
        return;
    }
    m_list->addItems(names);
    // Row -1 means no current name: Enter then leaves the typed text alone, and the first Down
    // goes to row 0.
    m_list->setCurrentRow(takeFirst ? 0 : -1);
    place();
    m_list->show();
    m_list->raise();
}

void SuggestionList::close()
{
    m_list->hide();
}

bool SuggestionList::isOpen() const
{
    return m_list->isVisible();
}

void SuggestionList::place()
{
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : 20;
    // Twelve names show as eight rows; the others are reached by scrolling.
    const int rows = std::min(m_list->count(), ShownRows);
    const QPoint below = m_box->mapTo(m_list->parentWidget(), QPoint(0, m_box->height()));
    const int width = std::max(m_box->width(), m_list->sizeHintForColumn(0) + 8);
    m_list->setGeometry(below.x(), below.y(), width, rows * rowHeight + 2 * m_list->frameWidth());
}

void SuggestionList::take(const QString &name)
{
    close();
    m_taking = true;
    m_box->setText(name);
    m_taking = false;
    m_keys->setFocus(Qt::OtherFocusReason);
}

bool SuggestionList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_keys)
        return false;
    if (event->type() == QEvent::FocusOut) {
        close();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isOpen())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int rows = m_list->count();
    switch (key->key()) {
    case Qt::Key_Down:
        m_list->setCurrentRow(std::min(m_list->currentRow() + 1, rows - 1));
        return true;
    case Qt::Key_Up:
        m_list->setCurrentRow(std::max(m_list->currentRow() - 1, 0));
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The current name, then the box's own Enter.
        if (QListWidgetItem *item = m_list->currentItem())
            take(item->text());
        close();
        // Not consumed, so the widget still handles Enter, with the taken name, if any, already in
        // the box.
        return false;
    default:
        return false;
    }
}
