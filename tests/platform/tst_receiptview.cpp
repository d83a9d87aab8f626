// The receipt view at its narrowest: a whole line of the paper shows beside the vertical scroll
// bar, for either paper and after a change of font.

#include "platform/ReceiptView.h"

#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

class TestReceiptView : public QObject
{
    Q_OBJECT

private:
    // A roll longer than the view, each line a full line of `columns` characters, the view at
    // its minimum width: no part of a line is scrolled out of sight.
    static void verifyLinesFit(ReceiptView &view, int columns)
    {
        QStringList lines(60, QString(columns, u'8'));
        lines[1] = QString(columns / 2, u'宽'); // two columns each
        view.setPlainText(lines.join(u'\n'));
        view.resize(view.minimumWidth(), 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.verticalScrollBar()->isVisible());
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
    }

private slots:
    void showsReceiptText()
    {
        ReceiptView view;
        QVERIFY(view.isReadOnly());
        QCOMPARE(view.lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(view.font().family(), u"WenQuanYi Zen Hei Mono"_s);
        QCOMPARE(view.columns(), 48);
    }

    void lineFits_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("pointSize");
        QTest::addRow("80 mm paper") << 48 << 0;
        QTest::addRow("58 mm paper") << 32 << 0;
        QTest::addRow("80 mm paper, larger font") << 48 << 20;
        QTest::addRow("58 mm paper, smaller font") << 32 << 7;
    }
    void lineFits()
    {
        QFETCH(int, columns);
        QFETCH(int, pointSize);
        ReceiptView view;
        // The font changes after the columns are set, as the print preview does it.
        view.setColumns(columns);
        if (pointSize > 0) {
            QFont font = view.font();
            font.setPointSize(pointSize);
            view.setFont(font);
        }
        verifyLinesFit(view, columns);
    }
};

QTEST_MAIN(TestReceiptView)
#include "tst_receiptview.moc"
