// The reprint mark: one line after the merchant name, whatever blank units come before it and
// whatever the name is; every other character of the printed text is kept.

#include "receipt/Receipt.h"
#include "receipt/ReceiptPicture.h"
#include "receipt/Reprint.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Unit = u" \r\n\n"_s;
// The rest of a receipt after its merchant line, with a blank unit among the goods and two at
// the end, so a mark put after the wrong line shows.
const QString Body = u" \n  开票日期:2024/05/17  开票员:张三\n \n  咖啡   12.00\n"_s + Unit
                     + u"  合计小写:12.00\n"_s + Unit + Unit;
const QDateTime At(QDate(2024, 5, 17), QTime(9, 5, 41));
const QString Mark = u"重印 2024/05/17 09:05\n"_s;

} // namespace

class TestReprint : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void mark_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("marked");
        QTest::addRow("no blank unit before")
            << u"星光咖啡馆\n"_s + Body << u"星光咖啡馆\n"_s + Mark + Body;
        QTest::addRow("one blank unit before")
            << Unit + u"星光咖啡馆\n"_s + Body << Unit + u"星光咖啡馆\n"_s + Mark + Body;
        QTest::addRow("three blank units before")
            << Unit.repeated(3) + u"星光咖啡馆\n"_s + Body
            << Unit.repeated(3) + u"星光咖啡馆\n"_s + Mark + Body;
        QTest::addRow("empty merchant name")
            << Unit + u"\n"_s + Body << Unit + u"\n"_s + Mark + Body;
        QTest::addRow("empty merchant name, no blank unit")
            << u"\n"_s + Body << u"\n"_s + Mark + Body;
        QTest::addRow("merchant name starting with spaces")
            << Unit + u"   星光咖啡馆\n"_s + Body << Unit + u"   星光咖啡馆\n"_s + Mark + Body;
        // A lone space line is the receipt's spacer, not a blank unit: it is the merchant line.
        QTest::addRow("merchant name of one space")
            << Unit + u" \n"_s + Body << Unit + u" \n"_s + Mark + Body;
        // The logo stands above the merchant's name: the mark still follows the name.
        const QString logo = PictureLine({PictureRole::Logo, QString(64, u'0')});
        QTest::addRow("logo above the name") << Unit + logo + u"星光咖啡馆\n"_s + Body
                                             << Unit + logo + u"星光咖啡馆\n"_s + Mark + Body;
        QTest::addRow("logo, no blank unit")
            << logo + u"星光咖啡馆\n"_s + Body << logo + u"星光咖啡馆\n"_s + Mark + Body;
        QTest::addRow("merchant line without line break")
            << Unit + u"星光咖啡馆"_s << Unit + u"星光咖啡馆\n"_s + Mark;
    }
    void mark()
    {
        QFETCH(QString, printed);
        QFETCH(QString, marked);
        QCOMPARE(MarkReprint(printed, At), marked);
    }

    void time_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("line");
        QTest::addRow("afternoon on a 24-hour clock")
            << QDateTime(QDate(2024, 12, 31), QTime(21, 30, 59)) << u"重印 2024/12/31 21:30"_s;
        QTest::addRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0))
                                  << u"重印 2025/01/01 00:00"_s;
    }
    void time()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, line);
        const QString marked = MarkReprint(u"店\n"_s + Body, at);
        QCOMPARE(marked, u"店\n"_s + line + u"\n"_s + Body);
    }

    // A receipt as ComposeReceipt makes it gains exactly one line after its merchant line.
    void composedReceipt()
    {
        ReceiptInput in;
        in.margins.leadingSpaces = u"2"_s;
        in.margins.blankBefore = u"2"_s;
        in.margins.blankAfter = u"1"_s;
        in.merchantName = u"星光咖啡馆"_s;
        in.date = QDate(2024, 5, 17);
        in.operatorName = u"张三"_s;
        in.lines[0] = {u"咖啡"_s, u"12.00"_s, u"1.00"_s, u"12.00"_s};
        in.total = u"12.00"_s;
        const QString printed = ComposeReceipt(in);
        const QString head = Unit + Unit + u"星光咖啡馆\n"_s;
        QVERIFY(printed.startsWith(head));
        QCOMPARE(MarkReprint(printed, At), head + Mark + printed.mid(head.size()));
    }
};

QTEST_GUILESS_MAIN(TestReprint)
#include "tst_reprint.moc"
