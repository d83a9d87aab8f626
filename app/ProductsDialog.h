#pragma once

#include "base/Product.h"

#include <QDialog>

#include <functional>
#include <utility>

class QTableWidget;

// 商品管理: the product catalogue as a table of name, last unit price and barcode, to add to,
// change and delete from. 确定 hands the whole list to `keep`, which saves it; when that
// throws, the error is shown and the dialog stays.
class ProductsDialog : public QDialog
{
    Q_OBJECT

public:
    using Keep = std::function<void(const Products &, const Barcodes &)>;

    ProductsDialog(const Products &products, const Barcodes &barcodes, Keep keep,
                   QWidget *parent = nullptr);

    // The table as products and barcodes; throws XpError naming the first row that is wrong
    // (a price that is no number, a code that is not digits or stands twice).
    std::pair<Products, Barcodes> edited() const;

    void accept() override;

private:
    void addRow(const QString &name, const QString &price, const QString &code);
    void addProduct();
    void deleteSelected();

    QTableWidget *m_table = nullptr;
    Keep m_keep;
};
