#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include <optional>

class QFontDialog;
class QPushButton;

// The print font chooser: face, style, size, strike-out and underline from Qt's own font
// dialog, plus the colour choice that Qt's font dialog lacks.
class PrintFontDialog : public QDialog
{
    Q_OBJECT

public:
    PrintFontDialog(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    QFont selectedFont() const;
    // The colour the user picked, or nullopt when the colour was left alone.
    std::optional<QColor> pickedColour() const { return m_picked; }

private:
    void chooseColour();
    void showColour(const QColor &colour);

    QString m_requestedFamily;
    QString m_shownFamily;
    QFontDialog *m_fonts = nullptr;
    QPushButton *m_colourButton = nullptr;
    QColor m_colour;
    std::optional<QColor> m_picked;
};
