#pragma once

#include "base/ReceiptPaper.h"
#include "receipt/RasterImage.h"

#include <QHash>
#include <QImage>
#include <QPlainTextEdit>
#include <QStringView>

// The face receipt text is shown in: its Chinese characters are exactly two ASCII widths wide,
// as in a receipt printer's own font, so the receipt's columns line up. 宋体 and SimSun, the
// print font's usual faces, are shown with it on Linux.
inline constexpr QStringView ReceiptFace = u"WenQuanYi Zen Hei Mono";

// Receipt text as it lies on the paper: read-only, fixed pitch in the receipt face, lines never
// wrapped, and at least as wide as a line of the paper beside the scroll bar, also after a
// change of font.
class ReceiptView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ReceiptView(QWidget *parent = nullptr);

    // Characters of a line of the paper (ASCII widths of the font).
    int columns() const { return m_columns; }
    void setColumns(int columns);

    // Shows a receipt's text, its carriage returns dropped, with each picture line (a logo, a
    // code) as its picture from `printed` (by hash, as the printer prints it on `paperDots`
    // dots), those dots across the width of the view's columns, centred, each dot sharp where
    // the scale allows. A picture line without its picture in `printed` shows as it is.
    void setReceipt(const QString &text, const QHash<QString, QImage> &printed = {},
                    int paperDots = PaperDots80mm);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitWidth();

    int m_columns = DefaultPaperColumns;
    QObject *m_pictures = nullptr; // draws the pictures, once registered
};
