#pragma once

// What a receipt carries besides the window's boxes (文件 → 小票内容…): the shop's logo, a QR
// code from a text or a picture of a collection code, a caption under it, and the receipt's
// number, the merchant phone and closing words the window shows but cannot edit, and the form
// of the total in capitals. A preview beside the fields shows the receipt on the till's roll as it
// would print now, with the window's boxes, and follows every change. The choice goes back to the
// main window, which keeps it in its settings and saves the settings file.

#include "commands/PrintCommands.h"
#include "receipt/EscPos.h"
#include "receipt/Receipt.h"
#include "settings/FontString.h"
#include "settings/ReceiptContent.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;
class ReceiptView;

class ReceiptContentDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QStringList previewLines READ previewLines)
    Q_PROPERTY(QString previewProblem READ previewProblem)

public:
    using Keep = KeepReceiptContent;

    // Shows `current`, previewed on the receipt of `sample` (the window's boxes) on a roll of
    // `escpos` in `font`'s bold and underline.
    ReceiptContentDialog(const ReceiptContent &current, const ReceiptInput &sample,
                         const FontRecord &font, const EscPosOptions &escpos, Keep keep,
                         QWidget *parent = nullptr);
    ~ReceiptContentDialog() override;

    // What the fields say now.
    ReceiptContent content() const;
    // What the preview shows: the roll's lines (a picture is a line holding only U+FFFC), or
    // why it cannot show it (a picture that cannot be used, a bad box).
    QStringList previewLines() const { return m_previewLines; }
    QString previewProblem() const;

    // The number the next receipt will get, shown on the preview (1 until set).
    void setNextNumber(qint64 number);

    void accept() override;

public slots:
    // Redraws the preview now, rather than once the typing pauses.
    void updatePreview();

private:
    QLineEdit *fileField(const QString &title);
    void makeFields(const ReceiptContent &current);
    QHBoxLayout *withBrowseButton(QLineEdit *field);
    QFormLayout *makeForm();
    void followChanges();

    ReceiptInput m_sample;
    FontRecord m_font;
    EscPosOptions m_escpos;
    Keep m_keep;
    QLineEdit *m_logo = nullptr;
    QLineEdit *m_qrText = nullptr;
    QLineEdit *m_qrImage = nullptr;
    QLineEdit *m_qrCaption = nullptr;
    QCheckBox *m_number = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_closing = nullptr;
    QCheckBox *m_bankCapitals = nullptr;
    QVBoxLayout *m_previewBox = nullptr;
    QLabel *m_problem = nullptr;
    ReceiptView *m_roll = nullptr;
    QTimer *m_previewTimer = nullptr;
    QStringList m_previewLines;
    qint64 m_nextNumber = 1;
};
