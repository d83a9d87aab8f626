/*
 * Shows receipt text in a plain text widget, with recognised picture lines replaced by scaled
 * pictures. setReceipt builds the document line by line and stores each picture, its size and the
 * paper's width in the format of a single placeholder character; the registered PictureObjects
 * handler reads them back when the layout asks for a size or a drawing. Picture sizes are fixed
 * from the columns and font at that moment, so set both before calling setReceipt.
 */
#include "ReceiptView.h"

#include "receipt/ReceiptPicture.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextObjectInterface>

namespace {

// A picture in the view: an object in the text, as wide as the paper, the picture centred in
// it at the view's scale, each dot a sharp square where the scale allows.
constexpr int PictureObject = QTextFormat::UserObject + 1;
enum PictureProperty { PictureImage = QTextFormat::UserProperty + 1, PictureSize, PaperWidth };

class PictureObjects final : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // Claims the full paper width, so that drawObject has room to centre the picture in it.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        return QSizeF(format.property(PaperWidth).toReal(),
                      format.property(PictureSize).toSizeF().height());
    }
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        const QImage picture = format.property(PictureImage).value<QImage>();
        const QSizeF size = format.property(PictureSize).toSizeF();
        // On a paper 480 wide, a picture 240 wide starts 120 from the left.
        const QRectF target(rect.left() + (rect.width() - size.width()) / 2, rect.top(),
                            size.width(), size.height());
        painter->save();
        // Smoothing is on only when the picture shrinks; enlarged dots keep their hard edges.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, size.width() < picture.width());
        painter->drawImage(target, picture);
        painter->restore();
    }
};

} // namespace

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

void ReceiptView::setReceipt(const QString &text, const QHash<QString, QImage> &printed,
                             int paperDots)
{
    clear();
    // The handler is registered once, with the document's layout, and serves later receipts too;
    // the view owns it.
    if (!m_pictures) {
        m_pictures = new PictureObjects(this);
        document()->documentLayout()->registerHandler(PictureObject, m_pictures);
    }
    // The paper's dots across the width of its columns.
    const double paperWidth = fontMetrics().horizontalAdvance(QString(m_columns, u'0'));
    // With 384 pixels for 576 dots the scale is 2/3, so a picture of 288 dots is 192 wide. The max
    // keeps a dot count of zero from dividing by zero.
    const double scale = paperWidth / std::max(paperDots, 1);
    QTextCursor cursor(document());
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        const std::optional<PictureRef> ref = ParsePictureLine(lines[i]);
        if (!ref || !printed.contains(ref->hash)) {
            cursor.insertText(lines[i].toString().remove(u'\r'));
            continue;
        }
        const QImage &picture = *printed.constFind(ref->hash);
        QTextCharFormat object;
        object.setObjectType(PictureObject);
        object.setProperty(PictureImage, picture);
        object.setProperty(PictureSize, QSizeF(picture.size()) * scale);
        object.setProperty(PaperWidth, paperWidth);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
        // Without this reset, text inserted next would carry the picture's format.
        cursor.setCharFormat(QTextCharFormat());
    }
    moveCursor(QTextCursor::Start);
}

#include "ReceiptView.moc"
