#pragma once

// The main window's controls by the names the code gives them (docs/control-names.md). The
// layout's names are the controls' object names; besides the layout test, this is the one place
// that spells them. WindowFixture offers these accessors; a test or benchmark that builds its
// own window reaches them through ControlsOf.

#include "platform/DatePicker.h"
#include "platform/GoodsGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class WindowControls
{
public:
    virtual ~WindowControls() = default;

    DatePicker *invoiceDateEdit() const { return control<DatePicker>("DateTimePicker1"); }
    QComboBox *operatorBox() const { return control<QComboBox>("ComboBox3"); }
    QLineEdit *merchantNameEdit() const { return control<QLineEdit>("Edit6"); }
    QLineEdit *addressEdit() const { return control<QLineEdit>("Edit5"); }
    QLineEdit *phoneEdit() const { return control<QLineEdit>("edt1"); }
    QLineEdit *closingWordsEdit() const { return control<QLineEdit>("edt2"); }
    QComboBox *productBox() const { return control<QComboBox>("ComboBox1"); }
    QLineEdit *unitPriceEdit() const { return control<QLineEdit>("Edit1"); }
    QLineEdit *quantityEdit() const { return control<QLineEdit>("Edit2"); }
    QLineEdit *amountEdit() const { return control<QLineEdit>("Edit3"); }
    QPushButton *addButton() const { return control<QPushButton>("Button1"); }
    QPushButton *printButton() const { return control<QPushButton>("Button2"); }
    QPushButton *clearButton() const { return control<QPushButton>("Button3"); }
    QLineEdit *totalEdit() const { return control<QLineEdit>("Edit4"); }
    QLineEdit *fontSampleEdit() const { return control<QLineEdit>("Edit7"); }
    QPushButton *fontButton() const { return control<QPushButton>("Button4"); }
    QLineEdit *blankBeforeEdit() const { return control<QLineEdit>("Edit8"); }
    QLineEdit *blankAfterEdit() const { return control<QLineEdit>("Edit9"); }
    QLineEdit *leadingSpacesEdit() const { return control<QLineEdit>("Edit10"); }
    GoodsGrid *goodsGrid() const { return control<GoodsGrid>("AdvStringGrid1"); }

protected:
    // The window the controls are looked up in.
    virtual const QWidget *controlsWindow() const = 0;

private:
    template<typename T>
    T *control(const char *layoutName) const
    {
        return controlsWindow()->findChild<T *>(QString::fromLatin1(layoutName));
    }
};

// An accessor in the rows of a data-driven test: `<< LineEditOf(&WindowControls::totalEdit)`;
// ControlOf takes any of them.
using LineEditOf = QLineEdit *(WindowControls::*)() const;
using ButtonOf = QPushButton *(WindowControls::*)() const;
using ControlOf = std::function<QWidget *(const WindowControls &)>;
Q_DECLARE_METATYPE(LineEditOf)
Q_DECLARE_METATYPE(ButtonOf)
Q_DECLARE_METATYPE(ControlOf)

// The controls of a window built by hand.
class ControlsOf final : public WindowControls
{
public:
    explicit ControlsOf(const QWidget &window)
        : m_window(window)
    {}

protected:
    const QWidget *controlsWindow() const override { return &m_window; }

private:
    const QWidget &m_window;
};
