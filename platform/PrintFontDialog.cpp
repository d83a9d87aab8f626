/*
 * Builds a font and colour chooser whose result differs from the given font only where a control
 * was changed. The constructor creates the controls, fills them from the font, notes the style
 * index and size text they show, and only then connects their change signals. From there each
 * change runs showSample, which draws the sample in selectedFont, the same font a caller reads.
 * The colour travels separately: chooseColour updates the shown colour and records it as picked.
 */
#include "PrintFontDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The styles in the order of their index: bold counts 2, italic 1.
constexpr const char *StyleNames[] = {
    QT_TRANSLATE_NOOP("PrintFontDialog", "常规"), QT_TRANSLATE_NOOP("PrintFontDialog", "斜体"),
    QT_TRANSLATE_NOOP("PrintFontDialog", "粗体"), QT_TRANSLATE_NOOP("PrintFontDialog", "粗斜体")};
// These are also the bits of the style index, so selectedFont can test them with &.
constexpr int BoldStyle = 2;
constexpr int ItalicStyle = 1;
constexpr int LargestSize = 999;

int styleOf(const QFont &font)
{
    return (font.bold() ? BoldStyle : 0) + (font.italic() ? ItalicStyle : 0);
}

} // namespace

PrintFontDialog::PrintFontDialog(const QFont &font, const QColor &colour, QWidget *parent)
    : QDialog(parent)
    , m_opened(font)
    , m_colour(colour)
{
    setWindowTitle(tr("字体"));

    m_family = new QComboBox(this);
    m_family->setObjectName(QStringLiteral("fontFamily"));
    m_family->setMaxVisibleItems(16);
    m_style = new QComboBox(this);
    m_style->setObjectName(QStringLiteral("fontStyle"));
    for (const char *name : StyleNames)
        m_style->addItem(tr(name));
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("fontSize"));
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    m_size->lineEdit()->setValidator(new QIntValidator(1, LargestSize, m_size));
    m_strikeOut = new QCheckBox(tr("删除线(&K)"), this);
    m_underline = new QCheckBox(tr("下划线(&U)"), this);
    m_substitute = new QLabel(this);
    m_substitute->setObjectName(QStringLiteral("fontSubstitute"));
    m_substitute->setWordWrap(true);
    m_sample = new QLineEdit(tr("AaBbYyZz 样字 1003.00"), this);
    m_sample->setReadOnly(true);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(64);
    m_colourButton = new QPushButton(tr("颜色(&C)..."), this);
    connect(m_colourButton, &QPushButton::clicked, this, &PrintFontDialog::chooseColour);

    fillFamilies();
    fillSizes();
    // Comparing against the shown index keeps what it cannot express: a semi-bold font shows as
    // bold, and its weight survives unless the style is changed.
    m_openedStyle = styleOf(font);
    m_style->setCurrentIndex(m_openedStyle);
    m_openedSize = m_size->currentText();
    m_strikeOut->setChecked(font.strikeOut());
    m_underline->setChecked(font.underline());
    showColour(colour);

    layOut();

    // Connected only now, so filling the controls above does not redraw the sample at every step;
    // the call below draws it once.
    for (QComboBox *box : {m_family, m_style, m_size})
        connect(box, &QComboBox::currentTextChanged, this, &PrintFontDialog::showSample);
    for (QCheckBox *box : {m_strikeOut, m_underline})
        connect(box, &QCheckBox::toggled, this, &PrintFontDialog::showSample);
    showSample();
    m_family->setFocus(Qt::OtherFocusReason);
}

void PrintFontDialog::layOut()
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("字体(&F):"), m_family);
    form->addRow(QString(), m_substitute);
    form->addRow(tr("字形(&Y):"), m_style);
    form->addRow(tr("大小(&S):"), m_size);
    auto *effects = new QHBoxLayout;
    effects->addWidget(m_strikeOut);
    effects->addWidget(m_underline);
    effects->addStretch();
    form->addRow(tr("效果:"), effects);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch();
    form->addRow(tr("颜色:"), colourRow);
    form->addRow(tr("示例:"), m_sample);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The installed families, and first the font's own face when it is not among them: the list
// shows what the print font is, not what this machine draws it with.
void PrintFontDialog::fillFamilies()
{
    const QString family = m_opened.family();
    const QStringList installed = QFontDatabase::families();
    m_family->addItems(installed);
    int at = -1;
    for (int i = 0; i < installed.size() && at < 0; ++i) {
        if (installed[i] == family)
            at = i;
    }
    if (at < 0) {
        m_family->insertItem(0, family);
        at = 0;
        // QFontInfo tells the face the system really draws with, while QFont repeats the one asked
        // for. If both names agree, no note is needed.
        const QString shownWith = QFontInfo(m_opened).family();
        if (shownWith != family) {
            m_substitute->setText(
                tr("本机没有安装“%1”，这里以“%2”显示；打印时仍用“%1”。").arg(family, shownWith));
        }
    }
    m_substitute->setVisible(!m_substitute->text().isEmpty());
    m_family->setCurrentIndex(at);
}

void PrintFontDialog::fillSizes()
{
    for (const int size : QFontDatabase::standardSizes())
        m_size->addItem(QString::number(size));
    // pointSize() gives -1 for a font sized in pixels, which leaves the box empty, and a whole
    // number for a fractional size, which selectedFont keeps as long as the text is unchanged.
    const int opened = m_opened.pointSize();
    const QString text = opened > 0 ? QString::number(opened) : QString();
    const int at = m_size->findText(text);
    // The first size added to the box became current by itself, so a size missing from the list,
    // or none, must overwrite the text.
    if (at >= 0)
        m_size->setCurrentIndex(at);
    else
        m_size->setEditText(text);
}

// Gives nullopt for text that is no number, such as an emptied box, and for zero or less;
// selectedFont then keeps the opened size.
std::optional<int> PrintFontDialog::chosenSize() const
{
    bool ok = false;
    const int size = m_size->currentText().toInt(&ok);
    return ok && size > 0 ? std::optional<int>(size) : std::nullopt;
}

QFont PrintFontDialog::selectedFont() const
{
    // Only what the user changed is taken: the rest stays as the font came in.
    QFont font = m_opened;
    if (m_family->currentText() != m_opened.family())
        font.setFamily(m_family->currentText());
    // Bold and italic are set together once the index changes: going from 0 to 3 gives 3 & 2 and 3
    // & 1, both non-zero, so both go on.
    if (m_style->currentIndex() != m_openedStyle) {
        font.setBold(m_style->currentIndex() & BoldStyle);
        font.setItalic(m_style->currentIndex() & ItalicStyle);
    }
    if (const std::optional<int> size = chosenSize(); size && m_size->currentText() != m_openedSize)
        font.setPointSize(*size);
    if (m_strikeOut->isChecked() != m_opened.strikeOut())
        font.setStrikeOut(m_strikeOut->isChecked());
    if (m_underline->isChecked() != m_opened.underline())
        font.setUnderline(m_underline->isChecked());
    return font;
}

void PrintFontDialog::showSample()
{
    m_sample->setFont(selectedFont());
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::Text, m_colour);
    m_sample->setPalette(palette);
}

void PrintFontDialog::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(m_colour, this, tr("颜色"));
    // A cancelled colour dialog returns an invalid colour; m_picked then stays as it was, so
    // pickedColour can still report an untouched colour.
    if (!chosen.isValid())
        return;
    m_colour = chosen;
    m_picked = chosen;
    showColour(chosen);
    showSample();
}

void PrintFontDialog::showColour(const QColor &colour)
{
    QPixmap swatch(24, 14);
    swatch.fill(colour);
    // drawRect's outline reaches one pixel beyond the rectangle's width and height, so 24 by 14 is
    // cut to 23 by 13 to keep the right and bottom edges inside. The temporary painter ends with
    // this statement, before the pixmap becomes an icon.
    QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    m_colourButton->setIcon(QIcon(swatch));
}
