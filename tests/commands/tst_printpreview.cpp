#include "commands/PrintPreview.h"
#include "base/Error.h"
#include "platform/ReceiptView.h"

#include <QTest>

// The preview of a receipt printer's roll with pictures: each in its place between the lines,
// at the roll's scale, and a picture nobody gave stops the preview.

using namespace Qt::StringLiterals;

namespace {

const QString LogoHash = QString(64, u'a');

// The longest run of dark pixels on any row of the image, and how many rows have one as long.
std::pair<int, int> darkRuns(const QImage &image)
{
    int longest = 0;
    QList<int> runs;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = qGray(image.pixel(x, y)) < 100 ? run + 1 : 0;
            best = std::max(best, run);
        }
        runs << best;
        longest = std::max(longest, best);
    }
    return {longest, int(std::count(runs.begin(), runs.end(), longest))};
}

} // namespace

class TestPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void rollShowsPictures_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addRow("58 mm") << 32;
        QTest::addRow("80 mm") << 48;
    }
    void rollShowsPictures()
    {
        QFETCH(int, columns);
        QImage logo(192, 24, QImage::Format_RGB32); // a black bar, a third of 80 mm paper
        logo.fill(Qt::black);
        EscPosOptions escpos;
        escpos.columns = columns;
        const QString text = u"店\n"_s + PictureLine({PictureRole::Logo, LogoHash}) + u"谢谢\n"_s;
        PrintPreview preview(u"roll"_s, true, text, FontRecord{}, escpos, {{LogoHash, logo}});
        const QStringList lines{u"店"_s, u"\uFFFC"_s, u"谢谢"_s};
        QCOMPARE(preview.rollLines(), lines);
        auto *view = preview.findChild<ReceiptView *>();
        QVERIFY(view);
        QCOMPARE(view->toPlainText().split(u'\n'), lines);

        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const QImage shown = view->viewport()->grab().toImage();
        // The bar's width is its share of the paper's dots across the columns' width.
        const double paper = view->fontMetrics().horizontalAdvance(QString(columns, u'0'));
        const double expected = paper * 192 / PaperDotsForColumns(columns);
        const auto [longest, rows] = darkRuns(shown);
        QVERIFY2(std::abs(longest - expected) <= 2,
                 qPrintable(u"%1 wide, %2 expected"_s.arg(longest).arg(expected)));
        QVERIFY2(std::abs(rows - expected / 8) <= 2,
                 qPrintable(u"%1 rows, %2 expected"_s.arg(rows).arg(expected / 8)));
    }

    // A receipt with characters the printer's code page lacks: the preview shows every one of
    // them, as the printer draws their lines, never "?".
    void rollShowsEveryCharacter_data()
    {
        QTest::addColumn<CodePage::Encoding>("encoding");
        QTest::addRow("gbk") << CodePage::Encoding::Gbk;
        QTest::addRow("gb18030") << CodePage::Encoding::Gb18030;
        QTest::addRow("big5") << CodePage::Encoding::Big5;
    }
    void rollShowsEveryCharacter()
    {
        QFETCH(CodePage::Encoding, encoding);
        EscPosOptions escpos;
        escpos.columns = 32;
        escpos.encoding = encoding;
        const QString text = u"张㐀\n王𠮷\n咖啡😀\n合计 ¥24.00\n"_s;
        PrintPreview preview(u"roll"_s, true, text, FontRecord{}, escpos, {});
        QCOMPARE(preview.rollLines(),
                 (QStringList{u"张㐀"_s, u"王𠮷"_s, u"咖啡😀"_s, u"合计 ￥24.00"_s}));
    }

    void missingPictureStopsThePreview()
    {
        const QString text = u"店\n"_s + PictureLine({PictureRole::Logo, LogoHash});
        try {
            PrintPreview preview(u"roll"_s, true, text, FontRecord{}, EscPosOptions{}, {});
            QFAIL("shown without its picture");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"A picture of the receipt is missing."_s);
        }
    }
};

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
