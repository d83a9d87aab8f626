#pragma once

// 文件 → 收银设置…: whether 打印 first opens the 收款 box, and how many copies of each sale
// print (each labelled under the merchant's name).

#include "settings/CounterSetup.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

class CounterSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CounterSettingsDialog(const CounterSetup &current, QWidget *parent = nullptr);

    CounterSetup chosen() const;

private:
    QCheckBox *m_payment = nullptr;
    QSpinBox *m_copies = nullptr;
};
