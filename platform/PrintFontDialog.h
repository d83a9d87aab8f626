#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The print font chooser: face, style, size, strike-out, underline and colour. It opens on the
// print font as stored, even a face this machine lacks and shows with a substitute (宋体 on
// Linux): that face stands first in the list under its own name. What the user leaves alone is
// given back exactly as it came in, so 确定 without a change changes nothing; Escape and 取消
// close the whole dialog.
class PrintFontDialog : public QDialog
{
    Q_OBJECT

public:
    PrintFontDialog(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    // The font it opened on, with what the user changed.
    QFont selectedFont() const;
    // The colour the user picked, or nullopt when the colour was left alone.
    std::optional<QColor> pickedColour() const { return m_picked; }

private:
    void layOut();
    void fillFamilies();
    void fillSizes();
    void chooseColour();
    void showColour(const QColor &colour);
    void showSample();
    // The size typed or picked; nullopt while the box holds no size.
    std::optional<int> chosenSize() const;

    QFont m_opened;
    QComboBox *m_family = nullptr;
    QComboBox *m_style = nullptr;
    QComboBox *m_size = nullptr;
    QCheckBox *m_strikeOut = nullptr;
    QCheckBox *m_underline = nullptr;
    QLabel *m_substitute = nullptr;
    QLineEdit *m_sample = nullptr;
    QPushButton *m_colourButton = nullptr;
    QColor m_colour;
    std::optional<QColor> m_picked;
    // What the controls showed at the start, to tell what the user changed.
    int m_openedStyle = 0;
    QString m_openedSize;
};
