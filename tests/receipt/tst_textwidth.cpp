/*
 * Checks three text functions: filling up to a width, cutting into pieces of a width, and
 * replacing one text by another. Width is counted in columns, where a Chinese character takes two,
 * so the results differ from what QString's own size would give. The tests pass a row's cells
 * straight to the function and compare what it returns, and no state passes from row to row. The
 * replacing rows do not depend on width.
 */
#include "receipt/TextWidth.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets the flags and the alignment be column types, which QtTest stores and fetches by their meta
// type.
Q_DECLARE_METATYPE(ReplaceFlags)
Q_DECLARE_METATYPE(TextAlign)

class TestTextWidth : public QObject
{
    Q_OBJECT

private slots:
    // The width is a minimum, not a limit: fill makes up what is missing, and text that is already
    // as wide or wider comes back unchanged. Left puts the fill after the text and Right before
    // it.
    void padToWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QChar>("fill");
        QTest::addColumn<TextAlign>("align");
        QTest::addColumn<QString>("result");
        QTest::addRow("two chinese, 16 spaces after")
            << u"咖啡"_s << 20 << QChar(u' ') << TextAlign::Left << u"咖啡"_s + QString(16, u' ');
        QTest::addRow("20 bytes exactly: no fill") << u"一二三四五六七八九十"_s << 20 << QChar(u' ')
                                                   << TextAlign::Left << u"一二三四五六七八九十"_s;
        QTest::addRow("24 bytes: whole, never cut")
            << u"一二三四五六七八九十一二"_s << 20 << QChar(u' ') << TextAlign::Left
            << u"一二三四五六七八九十一二"_s;
        // 1 + 2 + 1 columns leave 4 of the 8 to fill, although the text is only three QString
        // units long.
        QTest::addRow("mixed widths")
            << u"a咖b"_s << 8 << QChar(u' ') << TextAlign::Left << u"a咖b    "_s;
        QTest::addRow("right aligned price")
            << u"2.50"_s << 7 << QChar(u' ') << TextAlign::Right << u"   2.50"_s;
        QTest::addRow("10-byte figure whole")
            << u"1234567.00"_s << 7 << QChar(u' ') << TextAlign::Right << u"1234567.00"_s;
        QTest::addRow("empty text")
            << QString() << 7 << QChar(u' ') << TextAlign::Right << u"       "_s;
        // A width of zero or less is already reached by any text, so nothing is added and no
        // negative fill count arises.
        QTest::addRow("zero width") << u"ab"_s << 0 << QChar(u' ') << TextAlign::Left << u"ab"_s;
        QTest::addRow("negative width")
            << u"ab"_s << -5 << QChar(u' ') << TextAlign::Right << u"ab"_s;
        QTest::addRow("other fill") << u"7"_s << 3 << QChar(u'*') << TextAlign::Right << u"**7"_s;
        // A character GBK lacks is kept (the printer draws it) at the width it is drawn in.
        QTest::addRow("wide character GBK lacks: kept, two columns")
            << u"한a"_s << 4 << QChar(u' ') << TextAlign::Left << u"한a "_s;
        QTest::addRow("emoji: kept, two columns")
            << u"😀"_s << 4 << QChar(u' ') << TextAlign::Left << u"😀  "_s;
        // U+200B counts as one column although it shows nothing: 3 columns of 5 leave two spaces.
        QTest::addRow("zero-width character: kept, one column")
            << u"a\u200bb"_s << 5 << QChar(u' ') << TextAlign::Right << u"  a\u200bb"_s;
        // The sign is counted as two columns, which with the 5 makes 3 of 5, but the result keeps
        // it as it was written.
        QTest::addRow("yen sign counts as the full-width one")
            << u"¥5"_s << 5 << QChar(u' ') << TextAlign::Right << u"  ¥5"_s;
    }
    void padToWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QChar, fill);
        QFETCH(TextAlign, align);
        QFETCH(QString, result);
        QCOMPARE(PadToWidth(text, width, fill, align), result);
    }

    // Pieces are filled from the left, and joined together they give the text again. A character
    // that would cross the width moves whole to the next piece.
    void splitToWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("pieces");
        QTest::addRow("fits: one piece") << u"咖啡"_s << 20 << QStringList{u"咖啡"_s};
        QTest::addRow("exactly the width: one piece")
            << u"一二三四五六七八九十"_s << 20 << QStringList{u"一二三四五六七八九十"_s};
        QTest::addRow("one byte over")
            << u"一二三四五六七八九十a"_s << 20 << QStringList{u"一二三四五六七八九十"_s, u"a"_s};
        // 19 bytes, then 十 would end at byte 21: it starts the next piece whole.
        QTest::addRow("double-byte character across the width")
            << u"a一二三四五六七八九十"_s << 20 << QStringList{u"a一二三四五六七八九"_s, u"十"_s};
        QTest::addRow("three pieces of ASCII")
            << u"abcdefg"_s << 3 << QStringList{u"abc"_s, u"def"_s, u"g"_s};
        // A piece takes at least one character even when that is too wide. Without this rule a
        // width of 1 or 0 would never get through the text.
        QTest::addRow("character wider than the width")
            << u"咖啡"_s << 1 << QStringList{u"咖"_s, u"啡"_s};
        QTest::addRow("zero width") << u"ab"_s << 0 << QStringList{u"a"_s, u"b"_s};
        // 한 takes 2 of the 3 columns and 국 would end at 4, so it opens the second piece, where a
        // still fits.
        QTest::addRow("characters GBK lacks: kept, by their drawn width")
            << u"한국ab"_s << 3 << QStringList{u"한"_s, u"국a"_s, u"b"_s};
        QTest::addRow("a surrogate pair is never cut")
            << u"a𠮷𠮷"_s << 3 << QStringList{u"a𠮷"_s, u"𠮷"_s};
        // Empty text gives no pieces at all, not one empty piece, so a caller cannot count on a
        // first element.
        QTest::addRow("empty text") << QString() << 20 << QStringList{};
    }
    void splitToWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, pieces);
        QCOMPARE(SplitToWidth(text, width), pieces);
    }

    void replaceText_data()
    {
        // Without ReplaceAll only the first match is replaced, and without IgnoreCase letters must
        // match exactly, so a default ReplaceFlags() means both restrictions.
        constexpr ReplaceFlags all = ReplaceFlag::ReplaceAll;
        constexpr ReplaceFlags allIgnoreCase = ReplaceFlag::ReplaceAll | ReplaceFlag::IgnoreCase;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldPattern");
        QTest::addColumn<QString>("newPattern");
        QTest::addColumn<ReplaceFlags>("flags");
        QTest::addColumn<QString>("result");
        QTest::addRow("all dashes")
            << u"2013-07-24"_s << u"-"_s << u"/"_s << allIgnoreCase << u"2013/07/24"_s;
        QTest::addRow("first only") << u"2013-07-24"_s << u"-"_s << u"/"_s
                                    << ReplaceFlags(ReplaceFlag::IgnoreCase) << u"2013/07-24"_s;
        // The capital A at the start is passed over and the first small a is replaced. Ignoring
        // case would give xaAa instead.
        QTest::addRow("first only, match case")
            << u"AaAa"_s << u"a"_s << u"x"_s << ReplaceFlags() << u"AxAa"_s;
        QTest::addRow("no match") << u"2013.07.24"_s << u"-"_s << u"/"_s << allIgnoreCase
                                  << u"2013.07.24"_s;
        QTest::addRow("ignore case") << u"aAbA"_s << u"a"_s << u"x"_s << allIgnoreCase << u"xxbx"_s;
        QTest::addRow("match case") << u"aAbA"_s << u"a"_s << u"x"_s << all << u"xAbA"_s;
        // The first two letters are used up by one match, and the single a left over is too short
        // for another.
        QTest::addRow("non-overlapping from the left")
            << u"aaa"_s << u"aa"_s << u"b"_s << all << u"ba"_s;
        // The search goes on after the inserted text. Looking at it again would find a new match
        // each time and never end.
        QTest::addRow("replacement not rescanned")
            << u"aa"_s << u"a"_s << u"aa"_s << all << u"aaaa"_s;
        QTest::addRow("empty pattern changes nothing")
            << u"abc"_s << QString() << u"x"_s << all << u"abc"_s;
        QTest::addRow("delete") << u"a-b-c"_s << u"-"_s << QString() << all << u"abc"_s;
        QTest::addRow("chinese") << u"咖啡咖啡"_s << u"啡"_s << u"a"_s << allIgnoreCase
                                 << u"咖a咖a"_s;
    }
    void replaceText()
    {
        QFETCH(QString, text);
        QFETCH(QString, oldPattern);
        QFETCH(QString, newPattern);
        QFETCH(ReplaceFlags, flags);
        QFETCH(QString, result);
        QCOMPARE(ReplaceText(text, oldPattern, newPattern, flags), result);
    }
};

QTEST_GUILESS_MAIN(TestTextWidth)
#include "tst_textwidth.moc"
