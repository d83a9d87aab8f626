#include "PrintFontDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The installed family that shows a face: the face itself, or the first installed substitute
// (宋体 is shown with WenQuanYi Zen Hei Mono on Linux).
QString installedFamily(const QString &family)
{
    // Spelled as the font list spells it: substitutes come back in lower case.
    const QStringList installed = QFontDatabase::families();
    for (const QString &candidate : QStringList{family} + QFont::substitutes(family)) {
        for (const QString &name : installed) {
            if (name.compare(candidate, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    return family;
}

} // namespace

PrintFontDialog::PrintFontDialog(const QFont &font, const QColor &colour, QWidget *parent)
    : QDialog(parent)
    , m_requestedFamily(font.family())
    , m_shownFamily(installedFamily(font.family()))
    , m_colour(colour)
{
    setWindowTitle(tr("字体"));

    // The font list holds installed families only: open on the one that shows the print font,
    // and give its own name back when the user keeps it.
    QFont shown = font;
    shown.setFamily(m_shownFamily);

    // Qt's font dialog as a page of this one: its own buttons hidden, ours below.
    m_fonts = new QFontDialog(shown, this);
    m_fonts->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setCurrentFont(shown);

    m_colourButton = new QPushButton(tr("颜色(&C)..."), this);
    connect(m_colourButton, &QPushButton::clicked, this, &PrintFontDialog::chooseColour);
    showColour(colour);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(tr("颜色:"), this));
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
}

QFont PrintFontDialog::selectedFont() const
{
    QFont font = m_fonts->currentFont();
    if (font.family() == m_shownFamily)
        font.setFamily(m_requestedFamily);
    return font;
}

void PrintFontDialog::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(m_colour, this, tr("颜色"));
    if (!chosen.isValid())
        return;
    m_colour = chosen;
    m_picked = chosen;
    showColour(chosen);
}

void PrintFontDialog::showColour(const QColor &colour)
{
    QPixmap swatch(24, 14);
    swatch.fill(colour);
    QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    m_colourButton->setIcon(QIcon(swatch));
}
