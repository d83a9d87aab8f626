#include "ReceiptView.h"

#include <QEvent>
#include <QScrollBar>

ReceiptView::ReceiptView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont face(ReceiptFace.toString());
    face.setStyleHint(QFont::TypeWriter);
    face.setFixedPitch(true);
    setFont(face);
    fitWidth();
}

void ReceiptView::setColumns(int columns)
{
    m_columns = columns;
    fitWidth();
}

void ReceiptView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

// The line in the font's ASCII width, with the document's margins, the frame and a scroll bar.
void ReceiptView::fitWidth()
{
    const int line = fontMetrics().horizontalAdvance(QString(m_columns, u'0'));
    setMinimumWidth(line + 2 * int(document()->documentMargin()) + 2 * frameWidth()
                    + verticalScrollBar()->sizeHint().width());
}
