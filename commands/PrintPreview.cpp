/*
 * Shows a receipt as it would print, either as a printer driver's pages or as the lines of a
 * receipt printer's roll, and lets the user accept or close. The dialog builds one of the two
 * views once, in its constructor, from the text, font and pictures it is given. It prints nothing
 * itself: the caller reads the result of exec(). The roll view is a free function that also hands
 * back its lines as plain text.
 */
#include "PrintPreview.h"

#include "platform/Desktop.h"
#include "base/CodePage.h"
#include "settings/FontMapping.h"
#include "printing/Printer.h"
#include "platform/ReceiptView.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The context "PrintPreview" must match the class whose tr() looks these up, or the captions stay
// untranslated.
constexpr const char *Title = QT_TRANSLATE_NOOP("PrintPreview", "打印预览 - %1");
constexpr const char *RollTitle
    = QT_TRANSLATE_NOOP("PrintPreview", "打印预览 - %1（小票打印机，每行 %2 字节）");
constexpr const char *PrintCaption = QT_TRANSLATE_NOOP("PrintPreview", "打印(&P)");
constexpr const char *CloseCaption = QT_TRANSLATE_NOOP("PrintPreview", "关闭");
constexpr const char *ZoomInCaption = QT_TRANSLATE_NOOP("PrintPreview", "放大");
constexpr const char *ZoomOutCaption = QT_TRANSLATE_NOOP("PrintPreview", "缩小");

} // namespace

PrintPreview::PrintPreview(const QString &queue, bool raw, const QString &text,
                           const FontRecord &font, const EscPosOptions &escpos,
                           const ReceiptPictures &pictures, QWidget *parent)
    : QDialog(parent)
{
    // For a roll, %1 takes the queue and %2 the columns, so 32 columns reads "每行 32 字节".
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

    // Only the pages view holds a QPrintPreviewWidget, so a roll gets no zoom buttons.
    if (auto *pages = findChild<QPrintPreviewWidget *>()) {
        auto *zoomIn = new QPushButton(tr(ZoomInCaption), this);
        auto *zoomOut = new QPushButton(tr(ZoomOutCaption), this);
        connect(zoomIn, &QPushButton::clicked, pages, [pages] { pages->zoomIn(); });
        connect(zoomOut, &QPushButton::clicked, pages, [pages] { pages->zoomOut(); });
        tools->addWidget(zoomIn);
        tools->addWidget(zoomOut);
    }
    tools->addStretch();
    // A roll's width follows from its content; pages are scaled to fit a fixed width.
    resize(raw ? sizeHint().width() : 560, 720);
}

PrintPreview::~PrintPreview() = default;

QWidget *PrintPreview::pagesView(const QString &queue, const QString &text, const FontRecord &font,
                                 const EscPosOptions &escpos, const ReceiptPictures &pictures)
{
    CheckPictures(text, pictures);
    // The preview widget does not take ownership of the printer, so the dialog keeps it in a
    // member.
    m_printer = PrinterFor(queue);
    auto *pages = new QPrintPreviewWidget(m_printer.get(), this);
    pages->fitToWidth();
    // The same drawing as the job's, on the same paper.
    connect(pages, &QPrintPreviewWidget::paintRequested, this,
            [text, font, pictures, escpos](QPrinter *printer) {
                // Runs at each paint request, after the constructor's arguments may be gone, hence
                // the captures by value. The guard keeps an exception from passing through Qt's
                // signal delivery.
                RunGuarded([&] { DrawText(*printer, text, font, pictures, escpos); });
            });
    return pages;
}

QWidget *PrintPreview::rollView(const QString &text, const FontRecord &font,
                                const EscPosOptions &escpos, const ReceiptPictures &pictures)
{
    return RollView(text, font, escpos, pictures, m_rollLines, this);
}

// Each roll line adds one entry to `lines` and one to `paper`, so the two stay in step; they
// differ only at pictures. `lines` is the caller's and is refilled from empty.
ReceiptView *RollView(const QString &text, const FontRecord &font, const EscPosOptions &escpos,
                      const ReceiptPictures &pictures, QStringList &lines, QWidget *parent)
{
    CheckPictures(text, pictures);
    const int dots = PaperDots(escpos);
    // The lines as the printer puts them on paper, each picture on a line of its own.
    QHash<QString, QImage> printed;
    QStringList paper;
    lines.clear();
    for (const RollLine &line : EscPosRoll(text, escpos.columns, escpos.encoding)) {
        if (!line.drawn.isEmpty()) {
            // The printer draws this line as a picture of its text: the same characters.
            lines.append(line.drawn);
            paper.append(lines.last());
            continue;
        }
        if (!line.picture) {
            // The bytes must be decoded with the same encoding EscPosRoll was given.
            lines.append(CodePage::Decode(line.text, escpos.encoding));
            paper.append(lines.last());
            continue;
        }
        // Keyed by hash, so a picture repeated on the roll is converted once.
        if (!printed.contains(line.picture->hash))
            printed.insert(line.picture->hash, PrintedPicture(pictures.value(line.picture->hash),
                                                              line.picture->role, dots));
        // One placeholder character stands for the picture in `lines`, while `paper` gets the
        // marker line without its last character, as join() below puts the breaks between lines.
        lines.append(QString(QChar::ObjectReplacementCharacter));
        paper.append(PictureLine(*line.picture).chopped(1));
    }

    // As wide as the roll, in the printer's own font: bold and underline follow the print font.
    auto *roll = new ReceiptView(parent);
    roll->setColumns(escpos.columns);
    QFont face = roll->font();
    // The size is fixed, whatever the print font's size.
    face.setPointSize(11);
    face.setBold(font.bold);
    face.setUnderline(font.underline);
    roll->setFont(face);
    // Black on white like paper, even under a dark desktop theme.
    QPalette white = roll->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    roll->setPalette(white);
    roll->setReceipt(paper.join(u'\n'), printed, dots);
    return roll;
}
