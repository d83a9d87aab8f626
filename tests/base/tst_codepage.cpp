/*
 * Checks the conversion of Unicode text to cp936 bytes and back, one table row per case. Each
 * table feeds the test of the same name: one compares exact bytes and the length reported for
 * them, the other the text that survives both conversions. The rows share no state, so their order
 * is free.
 */
#include "base/CodePage.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void toAnsi_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("empty") << QString() << QByteArray();
        QTest::addRow("ascii") << u"12.50 x"_s << QByteArray("12.50 x");
        QTest::addRow("control characters") << u" \r\n\n"_s << QByteArray(" \r\n\n");
        QTest::addRow("chinese two bytes each") << u"咖啡"_s << QByteArray("\xbf\xa7\xb7\xc8");
        // The literal is split because a hex escape takes every hex digit after it: unsplit, \xa7
        // and 1 would read as \xa71.
        QTest::addRow("mixed") << u"a咖1"_s
                               << QByteArray("a\xbf\xa7"
                                             "1");
        QTest::addRow("full-width letter") << u"Ａ"_s << QByteArray("\xa3\xc1");
        // Not every character outside ASCII takes two bytes: this one takes a single byte.
        QTest::addRow("euro sign of cp936") << u"€"_s << QByteArray("\x80");
        QTest::addRow("missing: hangul") << u"a한b"_s << QByteArray("a?b");
        // The emoji is two UTF-16 units, yet one ? is expected, so replacement goes by code point.
        QTest::addRow("missing: emoji pair is one ?") << u"a😀b"_s << QByteArray("a?b");
        QTest::addRow("missing: no-break space") << u"a\u00a0b"_s << QByteArray("a?b");
        QTest::addRow("missing: lone surrogate")
            << (u"a"_s + QChar(0xd800) + u"b"_s) << QByteArray("a?b");
        // Invisible characters must leave a ? too, not vanish.
        QTest::addRow("dropped: zero-width space") << u"a\u200bb"_s << QByteArray("a?b");
        QTest::addRow("dropped: zero-width joiner")
            << u"咖\u200d啡"_s << QByteArray("\xbf\xa7?\xb7\xc8");
        QTest::addRow("dropped: soft hyphen") << u"a\u00adb"_s << QByteArray("a?b");
        QTest::addRow("dropped: byte order mark") << u"\ufeffab"_s << QByteArray("?ab");
        QTest::addRow("dropped: variation selector") << u"a\ufe0f"_s << QByteArray("a?");
        QTest::addRow("dropped: tag character pair") << u"a\U000E0041b"_s << QByteArray("a?b");
        // Neighbouring replacements are not merged: two characters, two ?.
        QTest::addRow("missing and dropped together") << u"한\u200b"_s << QByteArray("??");
    }
    void toAnsi()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(CodePage::ToAnsi(text), bytes);
        // The length counts bytes, not characters: a咖1 gives 1 + 2 + 1 = 4.
        QCOMPARE(CodePage::AnsiLength(text), bytes.size());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("back");
        QTest::addRow("chinese") << u"合计大写:贰拾肆元整"_s << u"合计大写:贰拾肆元整"_s;
        // The loss is permanent: the ? comes back as a plain question mark.
        QTest::addRow("missing becomes ?") << u"咖😀啡"_s << u"咖?啡"_s;
        QTest::addRow("dropped becomes ?") << u"1\u200b2"_s << u"1?2"_s;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, back);
        QCOMPARE(CodePage::FromAnsi(CodePage::ToAnsi(text)), back);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
