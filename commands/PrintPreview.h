#pragma once

#include "receipt/EscPos.h"
#include "settings/FontString.h"

#include <QDialog>

#include <memory>

class QPrinter;
class ReceiptView;

// Shows what the print command would print now on a queue, and prints nothing itself: its
// 打印 button closes it accepted, and the caller then runs the print command (question
// included). A driver queue shows the pages as the job draws them, on the queue's paper; a
// receipt printer (a raw queue) shows its roll: the ESC/POS lines at its column count, in a
// fixed-pitch font, of the text laid out for that roll (ComposeRollReceipt), as the printer
// gets it. Pictures (a logo, a payment code) show in their places on both, as they print: on
// the roll at its scale, the paper's dots across the column count's width.
class PrintPreview : public QDialog
{
    Q_OBJECT

public:
    // Throws XpError when `pictures` lacks one the text names, or a code cannot print.
    PrintPreview(const QString &queue, bool raw, const QString &text, const FontRecord &font,
                 const EscPosOptions &escpos, const ReceiptPictures &pictures,
                 QWidget *parent = nullptr);
    ~PrintPreview() override;

    // What the preview shows of a receipt printer's roll, line by line (empty for a driver
    // queue); a picture is a line of its own holding only U+FFFC, the character that stands
    // for it in the view's text.
    QStringList rollLines() const { return m_rollLines; }

private:
    QWidget *pagesView(const QString &queue, const QString &text, const FontRecord &font,
                       const EscPosOptions &escpos, const ReceiptPictures &pictures);
    QWidget *rollView(const QString &text, const FontRecord &font, const EscPosOptions &escpos,
                      const ReceiptPictures &pictures);

    std::unique_ptr<QPrinter> m_printer;
    QStringList m_rollLines;
};

// A receipt printer's roll as the preview shows it, `text` laid out for escpos.columns, with
// its pictures; `lines` gets what rollLines() gives. Throws XpError as PrintPreview does.
ReceiptView *RollView(const QString &text, const FontRecord &font, const EscPosOptions &escpos,
                      const ReceiptPictures &pictures, QStringList &lines,
                      QWidget *parent = nullptr);
