#include "common/SampleReceipt.h"
#include "common/TwoWayPrinter.h"
#include "base/CodePage.h"
#include "base/Error.h"
#include "journal/Journal.h"
#include "printing/Printing.h"
#include "receipt/EscPos.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The print commands on an emulated network receipt printer with a journal of their own: what
// the journal keeps is what went to paper, and a reprint the paper cannot take is refused
// before the printer is asked or anything is recorded.

namespace {

// A text of `bytes` ASCII letters that do not repeat in short runs: as a QR code of 1300, 145
// modules, which 80 mm paper prints at 2 dots a module and 58 mm paper at 1.
QString letters(int bytes)
{
    QString text(bytes, u'a');
    for (int i = 0; i < bytes; ++i)
        text[i] = QChar(u'a' + (i * 7 + i / 26) % 26);
    return text;
}

// Settings that send receipts to `printer`, carrying `content` besides the boxes.
Settings networkPrinter(const TwoWayPrinter &printer, const ReceiptContent &content)
{
    Settings settings;
    ReceiptPrinterSetup &setup = settings.receiptPrinter;
    setup.connection = ReceiptPrinterSetup::Connection::Network;
    setup.host = u"127.0.0.1"_s;
    setup.port = printer.port();
    setup.askStatus = true;
    settings.receiptContent = content;
    return settings;
}

EscPosOptions roll(int columns)
{
    EscPosOptions escpos;
    escpos.columns = columns;
    return escpos;
}

} // namespace

class TestPrintCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The receipt's text is laid out for the roll with the number the journal gave it, kept,
    // and sent as it was kept, in the print font's bold and underline.
    void recordIsWhatWentToPaper()
    {
        TwoWayPrinter printer;
        ReceiptContent content;
        content.number = true;
        SettingsStore settings;
        settings.set(networkPrinter(printer, content));
        Printing printing(m_dir.filePath(u"kept.db"_s), settings);
        FontRecord font;
        font.bold = true;
        font.underline = true;

        printing.printReceipt(CoffeeReceipt(), font, roll(32));
        const std::optional<StoredReceipt> stored = printing.journal().receipt(1);
        QVERIFY(stored);
        QCOMPARE(stored->record.state, RecordState::Printed);
        QCOMPARE(stored->record.queue, u"127.0.0.1:%1"_s.arg(printer.port()));
        QVERIFY(stored->record.jobTitle.startsWith(u"direct-"_s));
        QVERIFY(stored->record.printedText.contains(u"小票号:000001"_s));
        ReceiptInput numbered = CoffeeReceipt();
        numbered.number = 1;
        QCOMPARE(stored->record.printedText, ComposeRollReceipt(numbered, 32));
        EscPosOptions sent = roll(32);
        sent.bold = true;
        sent.underline = true;
        const QByteArray bytes = EncodeEscPos(stored->record.printedText, sent);
        QVERIFY(printer.waitForPrinted(bytes, 5s));
        QCOMPARE(printer.printed(), bytes);
    }

    // A code that printed on 80 mm paper is too fine for 58 mm: its reprint there is refused
    // before the printer is asked, and no reprint is recorded.
    void reprintTooFineForThePaper()
    {
        TwoWayPrinter printer;
        ReceiptContent content;
        content.qrText = letters(1300);
        SettingsStore settings;
        settings.set(networkPrinter(printer, content));
        Printing printing(m_dir.filePath(u"narrow.db"_s), settings);
        printing.printReceipt(CoffeeReceipt(), FontRecord{}, roll(48));
        QCOMPARE(printing.journal().receipt(1)->record.state, RecordState::Printed);
        const int connections = printer.connections();
        QVERIFY(printer.waitForPrinted(CodePage::ToAnsi(u"谢谢惠顾"_s), 5s));
        const QByteArray printed = printer.printed();

        try {
            printing.reprint(1, FontRecord{}, roll(32));
            QFAIL("reprinted a code too fine for the paper");
        } catch (const XpError &e) {
            QVERIFY2(e.message().startsWith(u"The QR code is too fine for this paper"_s),
                     qPrintable(e.message()));
        }
        QCOMPARE(printer.connections(), connections);
        QCOMPARE(printer.printed(), printed);
        const ChainCheck check = printing.journal().verifyChain();
        QVERIFY(check.intact);
        QCOMPARE(check.records, 1); // the receipt, and no reprint of any state

        printing.reprint(1, FontRecord{}, roll(48));
        QCOMPARE(printing.journal().reprints(1).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPrintCommand)
#include "tst_printcommand.moc"
