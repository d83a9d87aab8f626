/*
 * Edits the product catalogue in a table and hands the result back through a callback. The
 * constructor fills one row for each product, and adding or deleting changes the table alone. On
 * 确定, accept() has edited() read and check the rows, passes the lists to m_keep and closes last,
 * so a failure at either step leaves the dialog open with the user's changes. Cancelling drops the
 * table, and m_keep is not called.
 */
#include "ProductsDialog.h"

#include "base/Conversions.h"
#include "base/Error.h"
#include "platform/Desktop.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The order of the table's columns, which Headings must follow; ColumnCount stays last, as its
// value is the number of columns.
enum Column { NameColumn, PriceColumn, CodeColumn, ColumnCount };

// The price as stored, kept beside the shown one: a price left alone is written back as it
// was, to the last digit, not as the two decimals shown.
constexpr int StoredPriceRole = Qt::UserRole;

constexpr const char *Headings[]
    = {QT_TRANSLATE_NOOP("ProductsDialog", "品名"), QT_TRANSLATE_NOOP("ProductsDialog", "单价"),
       QT_TRANSLATE_NOOP("ProductsDialog", "条码")};

// Takes 0 to 9 alone, not the other digits Unicode knows, such as full-width ones, which
// QChar::isDigit would let through. Empty text is not a number either, so the result is false.
bool allDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

ProductsDialog::ProductsDialog(const Products &products, const Barcodes &barcodes, Keep keep,
                               QWidget *parent)
    : QDialog(parent)
    , m_keep(std::move(keep))
{
    setWindowTitle(tr("商品管理"));
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("productTable"));
    QStringList headings;
    for (const char *heading : Headings)
        headings.append(tr(heading));
    m_table->setHorizontalHeaderLabels(headings);
    m_table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Room for a whole EAN-13 code, the usual one on goods, without an ellipsis.
    m_table->horizontalHeader()->resizeSection(
        CodeColumn,
        m_table->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000  ")) + 8);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const Product &product : products) {
        QString code;
        // The table has one code cell for a product: the first barcode listed under its name fills
        // it.
        for (const Barcode &barcode : barcodes) {
            if (barcode.product == product.name && code.isEmpty())
                code = barcode.code;
        }
        addRow(product.name, Conversions::FormatMoney(product.unitPrice), code);
        // Set after addRow, which knows just the shown text. A row from addProduct has no stored
        // price, and edited() tells the two kinds apart by that.
        m_table->item(m_table->rowCount() - 1, PriceColumn)
            ->setData(StoredPriceRole, product.unitPrice);
    }

    auto *add = new QPushButton(tr("添加(&A)"), this);
    add->setObjectName(QStringLiteral("addProduct"));
    auto *remove = new QPushButton(tr("删除(&D)"), this);
    remove->setObjectName(QStringLiteral("deleteProduct"));
    connect(add, &QPushButton::clicked, this, &ProductsDialog::addProduct);
    connect(remove, &QPushButton::clicked, this, &ProductsDialog::deleteSelected);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    // Enter ends a cell's editing; only a click on 确定 closes the dialog.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_table, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(560, 420);
}

// Gives the new row an item in all three columns, even for empty text. edited() and addProduct use
// the items without a null check and depend on this.
void ProductsDialog::addRow(const QString &name, const QString &price, const QString &code)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, NameColumn, new QTableWidgetItem(name));
    auto *priceItem = new QTableWidgetItem(price);
    priceItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->setItem(row, PriceColumn, priceItem);
    m_table->setItem(row, CodeColumn, new QTableWidgetItem(code));
}

void ProductsDialog::addProduct()
{
    addRow(QString(), QString(), QString());
    const int row = m_table->rowCount() - 1;
    m_table->setCurrentCell(row, NameColumn);
    // Opens the name cell for typing at once, so the user need not double-click the new row.
    m_table->editItem(m_table->item(row, NameColumn));
}

void ProductsDialog::deleteSelected()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // From the bottom up, because removing a row moves those below it. For rows 1 and 3, removing
    // 1 first would make the old 3 into 2, and the next call would delete the wrong product.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        m_table->removeRow(row);
}

std::pair<Products, Barcodes> ProductsDialog::edited() const
{
    Products products;
    Barcodes barcodes;
    QSet<QString> codes;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // The name is taken as typed, while the code loses blanks at its ends, which would fail
        // the digit check.
        const QString name = m_table->item(row, NameColumn)->text();
        const QTableWidgetItem *priceItem = m_table->item(row, PriceColumn);
        const QString code = m_table->item(row, CodeColumn)->text().trimmed();
        if (name.isEmpty() && priceItem->text().isEmpty() && code.isEmpty())
            continue; // a row added and left empty
        // Rows are counted from 1 and skipped empty ones count too, so the number is the line the
        // user sees in the table.
        if (name.isEmpty())
            throw XpError(tr("Line %1 has no product name").arg(row + 1));
        const QVariant stored = priceItem->data(StoredPriceRole);
        // Compares the text with what the stored price would show. A stored 1.3333 appears as
        // 1.33; while the cell still says 1.33, 1.3333 is returned. Change it to 1.40 and the text
        // is converted instead. Typing 1.33 again also counts as untouched.
        const bool untouched
            = stored.isValid() && priceItem->text() == Conversions::FormatMoney(stored.toDouble());
        const double price
            = untouched ? stored.toDouble() : Conversions::StrToFloat(priceItem->text());
        products.append(Product{name, price});
        // A product may go without a barcode: it is already in the list, and just the checks on
        // the code are skipped.
        if (code.isEmpty())
            continue;
        if (!allDigits(code))
            throw XpError(tr("The barcode %2 on line %1 is not all digits").arg(row + 1).arg(code));
        if (codes.contains(code))
            throw XpError(tr("The barcode %1 stands on more than one product").arg(code));
        codes.insert(code);
        barcodes.append(Barcode{code, name});
    }
    return {products, barcodes};
}

void ProductsDialog::accept()
{
    RunGuarded([this] {
        const auto [products, barcodes] = edited();
        m_keep(products, barcodes);
        // Reached when neither the checks nor the callback threw. The base class's accept is named
        // in full, since a plain accept() would call this method again.
        QDialog::accept();
    });
}
