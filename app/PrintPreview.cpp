/*
 * Shows a receipt before it is printed, in one of two forms. For a raw queue RollView lays the
 * text out line by line in a ReceiptView, with pictures as custom text objects that RollPictures
 * sizes and paints; for other queues a QPrintPreviewWidget draws pages through the same DrawText
 * as the job. The dialog prints nothing: its result, accepted or rejected, tells the caller
 * whether to go on.
 */
#include "PrintPreview.h"

#include "app/Desktop.h"
#include "base/CodePage.h"
#include "printing/FontMapping.h"
#include "printing/Printer.h"
#include "platform/ReceiptView.h"

#include <QAbstractTextDocumentLayout>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *Title = QT_TRANSLATE_NOOP("PrintPreview", "打印预览 - %1");
constexpr const char *RollTitle
    = QT_TRANSLATE_NOOP("PrintPreview", "打印预览 - %1（小票打印机，每行 %2 字节）");
constexpr const char *PrintCaption = QT_TRANSLATE_NOOP("PrintPreview", "打印(&P)");
constexpr const char *CloseCaption = QT_TRANSLATE_NOOP("PrintPreview", "关闭");
constexpr const char *ZoomInCaption = QT_TRANSLATE_NOOP("PrintPreview", "放大");
constexpr const char *ZoomOutCaption = QT_TRANSLATE_NOOP("PrintPreview", "缩小");

// A picture on the roll view: an object in the text, as wide as the paper, the picture centred
// in it at the roll's scale, each dot a sharp square where the scale allows.
constexpr int PictureObject = QTextFormat::UserObject + 1;
// RollView sets these on a picture's character format and RollPictures reads them back, the one
// way the two share data. Both sides must agree on the type stored under each key: an image, a
// size and a width.
enum PictureProperty { PictureImage = QTextFormat::UserProperty + 1, PictureSize, PaperWidth };

class RollPictures final : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        // The object claims the paper's whole width, not the picture's, which leaves drawObject
        // the room to centre it; the height is the picture's own.
        return QSizeF(format.property(PaperWidth).toReal(),
                      format.property(PictureSize).toSizeF().height());
    }
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        const QImage picture = format.property(PictureImage).value<QImage>();
        const QSizeF size = format.property(PictureSize).toSizeF();
        // Half of the spare width goes to the left: a picture 300 wide in a rectangle of 400
        // starts 50 from its edge.
        const QRectF target(rect.left() + (rect.width() - size.width()) / 2, rect.top(),
                            size.width(), size.height());
        painter->save();
        // Smoothing is on just when the picture shrinks, where dropping dots would lose thin
        // lines. At full size or enlarged, the dots keep hard edges. The painter also draws the
        // rest of the document, hence the save and restore around this.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, size.width() < picture.width());
        painter->drawImage(target, picture);
        painter->restore();
    }
};

} // namespace

PrintPreview::PrintPreview(const QString &queue, bool raw, const QString &text,
                           const FontRecord &font, const EscPosOptions &escpos,
                           const ReceiptPictures &pictures, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(raw ? tr(RollTitle).arg(queue).arg(escpos.columns) : tr(Title).arg(queue));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    layout->addLayout(tools);
    layout->addWidget(raw ? rollView(text, font, escpos, pictures)
                          : pagesView(queue, text, font, escpos, pictures),
                      1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *print = buttons->addButton(tr(PrintCaption), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr(CloseCaption), QDialogButtonBox::RejectRole);
    print->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Finds the page view made above, so this must follow the layout's filling. A roll has no such
    // widget, and gets no zoom buttons.
    if (auto *pages = findChild<QPrintPreviewWidget *>()) {
        auto *zoomIn = new QPushButton(tr(ZoomInCaption), this);
        auto *zoomOut = new QPushButton(tr(ZoomOutCaption), this);
        // The lambda drops the bool that clicked carries; connected directly, it would be taken
        // for zoomIn's factor.
        connect(zoomIn, &QPushButton::clicked, pages, [pages] { pages->zoomIn(); });
        connect(zoomOut, &QPushButton::clicked, pages, [pages] { pages->zoomOut(); });
        tools->addWidget(zoomIn);
        tools->addWidget(zoomOut);
    }
    tools->addStretch();
    // A roll decides the dialog's width through its columns, so the size hint is taken after the
    // view is in the layout.
    resize(raw ? sizeHint().width() : 560, 720);
}

PrintPreview::~PrintPreview() = default;

QWidget *PrintPreview::pagesView(const QString &queue, const QString &text, const FontRecord &font,
                                 const EscPosOptions &escpos, const ReceiptPictures &pictures)
{
    CheckPictures(text, pictures);
    // The preview widget uses the printer without owning it, so the dialog keeps it in a member.
    m_printer = PrinterFor(queue);
    auto *pages = new QPrintPreviewWidget(m_printer.get(), this);
    pages->fitToWidth();
    // The same drawing as the job's, on the same paper.
    connect(pages, &QPrintPreviewWidget::paintRequested, this,
            [text, font, pictures, escpos](QPrinter *printer) {
                // Painting happens later and possibly repeatedly, after the constructor's
                // arguments may be gone, so the lambda holds copies. The guard keeps an exception
                // from passing through Qt's painting.
                RunGuarded([&] { DrawText(*printer, text, font, pictures, escpos); });
            });
    return pages;
}

QWidget *PrintPreview::rollView(const QString &text, const FontRecord &font,
                                const EscPosOptions &escpos, const ReceiptPictures &pictures)
{
    return RollView(text, font, escpos, pictures, m_rollLines, this);
}

ReceiptView *RollView(const QString &text, const FontRecord &font, const EscPosOptions &escpos,
                      const ReceiptPictures &pictures, QStringList &lines, QWidget *parent)
{
    CheckPictures(text, pictures);
    const int dots = PaperDots(escpos);
    const QList<RollLine> content = EscPosRoll(text, escpos.columns);
    // A picture that stands on several lines is converted once for each hash and role.
    QHash<PictureRef, QImage> printed;
    for (const RollLine &line : content) {
        if (line.picture && !printed.contains(*line.picture))
            printed.insert(*line.picture, PrintedPicture(pictures.value(line.picture->hash),
                                                         line.picture->role, dots));
    }

    // As wide as the roll, in the printer's own font: bold and underline follow the print font.
    auto *roll = new ReceiptView(parent);
    roll->setColumns(escpos.columns);
    QFont face = roll->font();
    face.setPointSize(11);
    face.setBold(font.bold);
    face.setUnderline(font.underline);
    roll->setFont(face);
    QPalette paper = roll->palette();
    paper.setColor(QPalette::Base, Qt::white);
    paper.setColor(QPalette::Text, Qt::black);
    roll->setPalette(paper);

    // The paper's dots across the width of its columns.
    const double paperWidth = roll->fontMetrics().horizontalAdvance(QString(escpos.columns, u'0'));
    // Pixels for one printer dot. With 48 columns of 9 pixels the paper is 432 wide; at 576 dots
    // the scale is 0.75, and a picture of 200 by 100 dots shows as 150 by 75.
    const double scale = paperWidth / dots;
    // The layout does not take ownership of the handler; as a child of the view it lives as long
    // as the document that needs it. It is registered before the first picture goes in, as the
    // layout asks it for the size.
    auto *handler = new RollPictures(roll);
    roll->document()->documentLayout()->registerHandler(PictureObject, handler);
    QTextCursor cursor(roll->document());
    // Filled with one entry for each roll line, a picture counting as one replacement character,
    // so the indexes match the document's blocks.
    lines.clear();
    for (qsizetype i = 0; i < content.size(); ++i) {
        // A new document already has one empty block: three lines need two more.
        if (i > 0)
            cursor.insertBlock();
        const RollLine &line = content[i];
        if (!line.picture) {
            lines.append(CodePage::FromAnsi(line.text));
            cursor.insertText(lines.last());
            continue;
        }
        const QImage &picture = printed[*line.picture];
        QTextCharFormat object;
        object.setObjectType(PictureObject);
        object.setProperty(PictureImage, picture);
        object.setProperty(PictureSize, QSizeF(picture.size()) * scale);
        object.setProperty(PaperWidth, paperWidth);
        lines.append(QString(QChar::ObjectReplacementCharacter));
        cursor.insertText(lines.last(), object);
        // Without this the next line's text would inherit the picture's format and be laid out as
        // an object.
        cursor.setCharFormat(QTextCharFormat());
    }
    return roll;
}

#include "PrintPreview.moc"
