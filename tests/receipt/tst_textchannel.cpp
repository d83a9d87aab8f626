/*
 * Checks where TextChannel puts text, pictures and page breaks, using canvases with made-up
 * measurements instead of a printer or a font. Typically a test writes text to a channel over a
 * FakeCanvas, flushes it and compares the canvas's ordered events with the expected list, so
 * sequence counts as well as position. The flush is needed because the channel holds back an
 * unfinished piece of text. Other tests limit the measuring work and tell an unbounded page from a
 * bounded one. QtTest runs a test slot once for each row made by the slot of the same name ending
 * in _data.
 */
#include "base/CodePage.h"
#include "receipt/TextChannel.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fixed metrics: 10 units per column (CodePage::Columns); text is 20 high, 26 when it holds a
// non-ASCII character; the font's full height is 24. Records what is drawn as "x,y:text" and page
// breaks as "page" (and, when asked, the channel's line ends as "end"). When asked to draw
// pictures, a logo is 200 x 30 and a code 100 x 100, recorded as "x,y:[logo]" or "x,y:[code]".
class FakeCanvas final : public Canvas
{
public:
    FakeCanvas(int width, int height)
        : m_width(width)
        , m_height(height)
    {}

    int pageWidth() const override { return m_width; }
    int pageHeight() const override { return m_height; }
    int textWidth(const QString &text) const override
    {
        // Adds UTF-16 units, so a surrogate pair counts as 2. The counter is mutable because
        // measuring is const in Canvas.
        measured += text.size();
        return int(CodePage::Columns(text)) * 10;
    }
    // One unit of 0x80 or more makes the whole text 26 high. With 20, 24 and 26 all different, an
    // expected y shows which height the channel used.
    int textHeight(const QString &text) const override
    {
        for (QChar c : text) {
            if (c.unicode() >= 0x80)
                return 26;
        }
        return 20;
    }
    int fullHeight() const override { return 24; }
    void drawText(int x, int y, const QString &text) override
    {
        events << u"%1,%2:%3"_s.arg(x).arg(y).arg(text);
    }
    void newPage() override { events << u"page"_s; }
    void lineEnded() override
    {
        // Off by default, so the other tests' expected lists hold only drawing and page breaks.
        if (reportLineEnds)
            events << u"end"_s;
    }

    bool drawsPictures() const override { return pictures; }
    int pictureAreaWidth() const override { return pictureArea > 0 ? pictureArea : pageWidth(); }
    QSize pictureSize(const PictureRef &ref) const override
    {
        return ref.role == PictureRole::Logo ? QSize(200, 30) : QSize(100, 100);
    }
    void drawPicture(int x, int y, const PictureRef &ref) override
    {
        events << u"%1,%2:[%3]"_s.arg(x).arg(y).arg(ref.role == PictureRole::Logo ? u"logo"_s
                                                                                  : u"code"_s);
    }

    QStringList events;
    mutable qsizetype measured = 0; // characters measured, all calls together
    bool reportLineEnds = false;
    bool pictures = false;
    int pictureArea = 0; // the receipt's width, when narrower than the page

private:
    int m_width;
    int m_height;
};

} // namespace

class TestTextChannel : public QObject
{
    Q_OBJECT

private slots:
    // The cells of a row must follow the addColumn calls in order and exact type, and QFETCH finds
    // them by column name, so a renamed column has to change in both slots.
    void channel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<QStringList>("events");

        QTest::addRow("lines advance by text height + 2")
            << u"ab\ncd\nef"_s << 400 << 1000
            << QStringList{u"0,0:ab"_s, u"0,22:cd"_s, u"0,44:ef"_s};
        // A carriage return ends a piece but not the line, so all three pieces share y 0. The
        // middle one is 26 high, which puts c at 28 although the piece drawn last is only 20 high.
        QTest::addRow("tallest text of the line counts")
            << u"a\r咖\rb\nc"_s << 400 << 1000
            << QStringList{u"0,0:a"_s, u"10,0:咖"_s, u"30,0:b"_s, u"0,28:c"_s};
        // After a the next line is at 22, and the empty line adds 24, giving 46 for b. Then 22 for
        // b's line and two empty lines of 24 give 116 for c.
        QTest::addRow("empty line advances by full height")
            << u"a\n\nb\n\n\nc"_s << 400 << 1000
            << QStringList{u"0,0:a"_s, u"0,46:b"_s, u"0,116:c"_s};
        QTest::addRow("nothing drawn at first: full height")
            << u"\nx"_s << 400 << 1000 << QStringList{u"0,24:x"_s};
        // The space is drawn, so its line counts as text and adds 22, not 24: 22 + 22 = 44. The
        // empty line after it then adds 24, which puts b at 68.
        QTest::addRow("blank unit advances two lines")
            << u"a\n \r\n\nb"_s << 400 << 1000 << QStringList{u"0,0:a"_s, u"0,22: "_s, u"0,68:b"_s};
        QTest::addRow("carriage return does not move")
            << u"ab\rcd\r\rx"_s << 400 << 1000
            << QStringList{u"0,0:ab"_s, u"20,0:cd"_s, u"40,0:x"_s};
        // A text that ends exactly on the limit must not wrap by itself. If it did, the line feed
        // would add an empty line and f would land at 46.
        QTest::addRow("exactly at the right limit")
            << u"abcde\nf"_s << 50 << 1000 << QStringList{u"0,0:abcde"_s, u"0,22:f"_s};
        QTest::addRow("long line wraps before the first misfit")
            << u"abcdefghijkl\nm"_s << 50 << 1000
            << QStringList{u"0,0:abcde"_s, u"0,22:fghij"_s, u"0,44:kl"_s, u"0,66:m"_s};
        QTest::addRow("double-byte character at the limit is not split")
            << u"abcd咖啡"_s << 50 << 1000 << QStringList{u"0,0:abcd"_s, u"0,22:咖啡"_s};
        QTest::addRow("double-byte character fits exactly")
            << u"abc咖啡"_s << 50 << 1000 << QStringList{u"0,0:abc咖"_s, u"0,28:啡"_s};
        // The second piece starts at 30, so two of its letters fit up to 50. The rest continues at
        // the left edge, not below the d.
        QTest::addRow("piece after carriage return wraps from its position")
            << u"abc\rdef"_s << 50 << 1000 << QStringList{u"0,0:abc"_s, u"30,0:de"_s, u"0,22:f"_s};
        QTest::addRow("piece that starts past room goes to the next line whole")
            << u"abcd\r咖"_s << 50 << 1000 << QStringList{u"0,0:abcd"_s, u"0,22:咖"_s};
        // The character needs 20 of 15 units, but it already stands at x 0. Moving it to a new
        // line would gain nothing and could go on for ever, so it is drawn past the edge.
        QTest::addRow("a character wider than the page is still printed")
            << u"咖a"_s << 15 << 1000 << QStringList{u"0,0:咖"_s, u"0,28:a"_s};
        // After c the next line would span 66 to 86, inside the 100, yet the page already counts
        // as full: the rule keeps more than one line's height in reserve.
        QTest::addRow("page full: break before the next text")
            << u"a\nb\nc\nd\ne"_s << 400 << 100
            << QStringList{u"0,0:a"_s, u"0,22:b"_s, u"0,44:c"_s,
                           u"page"_s,  u"0,0:d"_s,  u"0,22:e"_s};
        // That reserve does not apply after empty lines. Four of them reach 96, where x is still
        // drawn; the fifth in the next row reaches 120 and brings the page break.
        QTest::addRow("empty lines stay on the page down to the bottom")
            << u"\n\n\n\nx"_s << 400 << 100 << QStringList{u"0,96:x"_s};
        QTest::addRow("empty lines past the bottom start a new page")
            << u"\n\n\n\n\ny"_s << 400 << 100 << QStringList{u"page"_s, u"0,0:y"_s};
        // The break for a full page waits until more is printed, so a receipt that ends here does
        // not push out an empty sheet.
        QTest::addRow("full page at the end leaves no blank page")
            << u"a\nb\nc\n"_s << 400 << 100 << QStringList{u"0,0:a"_s, u"0,22:b"_s, u"0,44:c"_s};
        QTest::addRow("wrapping can fill the page")
            << u"abcdefghijklmnopqrst"_s << 50 << 100
            << QStringList{u"0,0:abcde"_s, u"0,22:fghij"_s, u"0,44:klmno"_s, u"page"_s,
                           u"0,0:pqrst"_s};
        QTest::addRow("form feed starts a new page")
            << u"ab\fc\f\fd"_s << 400 << 1000
            << QStringList{u"0,0:ab"_s, u"page"_s, u"0,0:c"_s, u"page"_s, u"page"_s, u"0,0:d"_s};
        // Both breaks happen: the one still waiting from the full page and the form feed's own.
        // That leaves an empty page between c and d.
        QTest::addRow("form feed after a full page")
            << u"a\nb\nc\n\fd"_s << 400 << 100
            << QStringList{u"0,0:a"_s, u"0,22:b"_s, u"0,44:c"_s, u"page"_s, u"page"_s, u"0,0:d"_s};
        QTest::addRow("characters GBK lacks are drawn as they are")
            << u"한a\u200bb𠮷"_s << 400 << 1000 << QStringList{u"0,0:한a\u200bb𠮷"_s};
        QTest::addRow("characters GBK lacks measured as drawn")
            << u"한한한한한한"_s << 50 << 1000
            << QStringList{u"0,0:한한"_s, u"0,28:한한"_s, u"0,56:한한"_s};
        QTest::addRow("a surrogate pair is never cut")
            << u"abcd😀"_s << 50 << 1000 << QStringList{u"0,0:abcd"_s, u"0,22:😀"_s};
        // The drawn character differs from the written one: U+00A5 goes in and the two-column
        // U+FFE5 comes out.
        QTest::addRow("yen sign drawn as the full-width one")
            << u"¥1\n"_s << 400 << 1000 << QStringList{u"0,0:￥1"_s};
    }
    void channel()
    {
        QFETCH(QString, text);
        QFETCH(int, pageWidth);
        QFETCH(int, pageHeight);
        QFETCH(QStringList, events);
        // A new canvas and channel for each row keep the position, the held text and a waiting
        // page break from reaching the next row.
        FakeCanvas canvas(pageWidth, pageHeight);
        TextChannel channel(canvas);
        channel.write(text);
        channel.flush();
        QCOMPARE(canvas.events, events);
    }

    // A long line is fitted by adding up its characters' widths: each character is measured a
    // bounded number of times, however many lines it wraps into.
    void longLineMeasuredOnce_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addRow("ASCII") << u"a"_s;
        QTest::addRow("Chinese") << u"咖"_s;
        QTest::addRow("outside GBK") << u"𠮷"_s;
    }
    void longLineMeasuredOnce()
    {
        QFETCH(QString, unit);
        const QString text = unit.repeated(20'000);
        FakeCanvas canvas(480, Canvas::UnboundedHeight);
        TextChannel channel(canvas);
        channel.write(text);
        channel.flush();
        // Division rounded up: 20,000 ASCII letters are 200,000 units wide, which makes 417 lines
        // of 480. Both 10 and 20 divide 480, so no line but the last has unused room.
        QCOMPARE(canvas.events.size(), qsizetype((CodePage::Columns(text) * 10 + 479) / 480));
        // Measuring the whole remainder again for each line would come to about 4 million units
        // for the ASCII row, against a limit of 60,000.
        QVERIFY2(canvas.measured <= 3 * text.size(), qPrintable(QString::number(canvas.measured)));
    }

    // A streaming canvas hears of every line end, whether a line feed or a wrap made it.
    void lineEndsAreReported()
    {
        FakeCanvas canvas(50, 1000);
        canvas.reportLineEnds = true;
        TextChannel channel(canvas);
        // The wrap after e and the line feed after g give one end each. The form feed gives a page
        // but no end, the empty line after it gives an end and moves x to 24, and the final \r\n
        // counts once.
        channel.write(u"abcdefg\n\f\nx\r\n"_s);
        channel.flush();
        QCOMPARE(canvas.events, (QStringList{u"0,0:abcde"_s, u"end"_s, u"0,22:fg"_s, u"end"_s,
                                             u"page"_s, u"end"_s, u"0,24:x"_s, u"end"_s}));
    }

    // On a roll (an unbounded page) the page-full rule never fires, however tall the lines.
    void unboundedPageNeverFills_data()
    {
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<bool>("breaks");
        QTest::addRow("unbounded") << Canvas::UnboundedHeight << false;
        // One less than the special value is an ordinary height again, so the same three lines
        // must break the page.
        QTest::addRow("the tallest bounded page") << Canvas::UnboundedHeight - 1 << true;
    }
    void unboundedPageNeverFills()
    {
        QFETCH(int, pageHeight);
        QFETCH(bool, breaks);
        // Three lines of 600,000,002 units come to 1,800,000,006, which a 32-bit int still holds,
        // but a fourth would not fit. Page arithmetic that looks ahead therefore has to allow for
        // overflow. The picture methods can be left out because Canvas has defaults for them.
        class TallCanvas final : public Canvas
        {
        public:
            explicit TallCanvas(int height)
                : m_height(height)
            {}
            int pageWidth() const override { return 100; }
            int pageHeight() const override { return m_height; }
            int textWidth(const QString &text) const override { return int(text.size()); }
            int textHeight(const QString &) const override { return 600'000'000; }
            int fullHeight() const override { return 600'000'000; }
            void drawText(int, int, const QString &) override {}
            void newPage() override { ++pages; }
            int pages = 0;

        private:
            int m_height;
        };
        TallCanvas canvas(pageHeight);
        TextChannel channel(canvas);
        channel.write(u"a\nb\nc"_s);
        channel.flush();
        QCOMPARE(canvas.pages > 0, breaks);
    }

    // A picture line on a canvas that draws pictures: centred, the next line below it, on the
    // next page when it does not fit what is left; anything else that looks like one is text.
    void pictureLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("pictureArea");
        // A picture line starts with U+FFFC and carries its own line feed at the end, which is why
        // rows can append text directly and why chopped(1) below takes the line feed off.
        const QString logo = PictureLine({PictureRole::Logo, QString(64, u'a')});
        const QString code = PictureLine({PictureRole::Code, QString(64, u'b')});
        // On a sheet wider than the receipt, centred over the receipt's text, not the sheet.
        QTest::addRow("centred in the receipt's width")
            << logo + code + u"c"_s << 1000
            << QStringList{u"20,0:[logo]"_s, u"70,30:[code]"_s, u"0,130:c"_s} << 240;
        // On the 400-wide page the logo starts at (400 - 200) / 2 = 100. It moves the next line by
        // exactly its height, without the 2 units added after text: 22 + 30 = 52.
        QTest::addRow("logo between lines")
            << u"a\n"_s + logo + u"b"_s << 1000
            << QStringList{u"0,0:a"_s, u"100,22:[logo]"_s, u"0,52:b"_s} << 0;
        QTest::addRow("first and last, no break after the last")
            << logo + u"b\n"_s + code.chopped(1) << 1000
            << QStringList{u"100,0:[logo]"_s, u"0,30:b"_s, u"150,52:[code]"_s} << 0;
        QTest::addRow("two in a row, then an empty line")
            << logo + code + u"\nc"_s << 1000
            << QStringList{u"100,0:[logo]"_s, u"150,30:[code]"_s, u"0,154:c"_s} << 0;
        // The code would span 44 to 144 on a page of 130, so the break comes before it and the
        // picture is not cut.
        QTest::addRow("too tall for what is left: next page")
            << u"a\nb\n"_s + code + u"c"_s << 130
            << QStringList{u"0,0:a"_s, u"0,22:b"_s, u"page"_s, u"150,0:[code]"_s, u"0,100:c"_s}
            << 0;
        QTest::addRow("fits exactly")
            << u"a\n"_s + code + u"c"_s << 122
            << QStringList{u"0,0:a"_s, u"150,22:[code]"_s, u"page"_s, u"0,0:c"_s} << 0;
        // No page could hold 100 units in 80, so a break first would only waste a sheet. The code
        // is drawn at the top, and c goes to the next page.
        QTest::addRow("taller than a page: at the top, nothing before")
            << code + u"c"_s << 80 << QStringList{u"150,0:[code]"_s, u"page"_s, u"0,0:c"_s} << 0;
        // The logo would end at 66 + 30 = 96 and fit in 100, but the break waiting from the full
        // page comes first.
        QTest::addRow("after a full page, on the next")
            << u"a\nb\nc\n"_s + logo << 100
            << QStringList{u"0,0:a"_s, u"0,22:b"_s, u"0,44:c"_s, u"page"_s, u"100,0:[logo]"_s} << 0;
        QTest::addRow("after a form feed")
            << u"a\f"_s + logo << 1000 << QStringList{u"0,0:a"_s, u"page"_s, u"100,0:[logo]"_s}
            << 0;
        // Only the start of a line can open a picture line. After x\r the same characters are
        // text, with U+FFFC drawn as a question mark.
        QTest::addRow("not at the start of a line: text")
            << u"x\r"_s + logo.left(7) + u"\n"_s << 1000
            << QStringList{u"0,0:x"_s, u"10,0:?logo:a"_s} << 0;
        QTest::addRow("a wrong hash: text")
            << u"\uFFFClogo:abc\ny"_s << 1000 << QStringList{u"0,0:?logo:abc"_s, u"0,22:y"_s} << 0;
    }
    void pictureLines()
    {
        QFETCH(QString, text);
        QFETCH(int, pageHeight);
        QFETCH(QStringList, events);
        QFETCH(int, pictureArea);
        FakeCanvas canvas(400, pageHeight);
        canvas.pictures = true;
        canvas.pictureArea = pictureArea;
        TextChannel channel(canvas);
        channel.write(text);
        channel.flush();
        QCOMPARE(canvas.events, events);
    }

    // A canvas that draws no pictures gets a picture line as text, as any other character GBK
    // cannot hold; a picture line written in pieces is still one.
    void pictureLineAsTextOrInPieces()
    {
        const QString logo = PictureLine({PictureRole::Logo, QString(64, u'a')});
        // Wide enough to keep the 70 characters of the picture line, 700 units, on one line.
        FakeCanvas plain(1000, 1000);
        TextChannel plainChannel(plain);
        plainChannel.write(logo + u"b"_s);
        plainChannel.flush();
        QCOMPARE(plain.events, (QStringList{u"0,0:?logo:"_s + QString(64, u'a'), u"0,22:b"_s}));

        FakeCanvas canvas(400, 1000);
        canvas.pictures = true;
        TextChannel channel(canvas);
        // The cut falls inside the marker word, so the channel must keep the beginning and decide
        // only once the whole line is there.
        channel.write(u"a\n"_s + logo.left(3));
        channel.write(logo.mid(3) + u"b"_s);
        channel.flush();
        QCOMPARE(canvas.events, (QStringList{u"0,0:a"_s, u"100,22:[logo]"_s, u"0,52:b"_s}));
    }

    // Text from several writes is joined until something ends the piece, and then drawn with one
    // call. The line feed releases abcd, while e stays held until the flush.
    void textIsHeldUntilItsPieceEnds()
    {
        FakeCanvas canvas(400, 1000);
        TextChannel channel(canvas);
        channel.write(u"ab"_s);
        channel.write(u"c"_s);
        QVERIFY(canvas.events.isEmpty());
        channel.write(u"d\ne"_s);
        QCOMPARE(canvas.events, QStringList{u"0,0:abcd"_s});
        channel.flush();
        QCOMPARE(canvas.events, (QStringList{u"0,0:abcd"_s, u"0,22:e"_s}));
    }
};

// Runs without a GUI application, which suffices because the canvases here use no fonts or
// painting.
QTEST_GUILESS_MAIN(TestTextChannel)
#include "tst_textchannel.moc"
