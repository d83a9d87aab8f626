#pragma once

#include "base/ReceiptPaper.h"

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

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitWidth();

    int m_columns = DefaultPaperColumns;
};
