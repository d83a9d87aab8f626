#include "platform/Printer.h"
#include "receipt/Receipt.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

class TestReceiptPrintCups : public QObject
{
    Q_OBJECT
private slots:
    void dump()
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        ReceiptInput in;
        in.leadingSpaces = u"2"_s;
        in.blankBefore = u"1"_s;
        in.blankAfter = u"1"_s;
        in.merchantName = u"星光咖啡馆"_s;
        in.date = QDate(2013, 7, 24);
        in.operatorName = u"张三"_s;
        in.rows[0] = {u"咖啡"_s, u"12.00"_s, u"2.00"_s, u"24.00"_s};
        in.rows[1] = {u"特浓意式咖啡双份加奶泡糖"_s, u"36.00"_s, u"1.00"_s, u"36.00"_s};
        in.rows[3] = {u"Cola可乐"_s, u"3.00"_s, u"1.00"_s, u"3.00"_s};
        in.total = u"63.00"_s;
        in.address = u"人民路1号"_s;
        in.phone = u"0871-1234567"_s;
        in.closing = u"谢谢惠顾，欢迎再来！"_s;
        FontRecord font;
        font.name = u"WenQuanYi Zen Hei Mono"_s;
        font.setSize(10);
        PrintText(ComposeReceipt(in), font);
    }
};

QTEST_MAIN(TestReceiptPrintCups)
#include "tst_receipt_print_cups.moc"
