// A program that prints one receipt and is killed at a chosen step of the print sequence, as a
// power cut or a crash would stop the till (tst_printkill):
//
//   xp_printkill JOURNAL STEP cups
//   xp_printkill JOURNAL STEP network PORT
//
// STEP is recorded, submitted, finished, settled or none. The receipt is the sample coffee
// receipt; with "cups" it goes to the default CUPS queue. XP_PRINTKILL_WHAT says what is killed:
//   receipt   the receipt (the default)
//   paid      the receipt paid in cash (50.00 for 24.00), in two copies
//   refund    a refund of one coffee of the receipt, printed first whole
//   void      the void slip of the receipt, printed first whole (the void is recorded first)
//   shift     the shift report, after the receipt printed whole and the close recorded

#include "common/SampleReceipt.h"
#include "printing/Printing.h"
#include "receipt/MoneySlips.h"
#include "settings/SettingsStore.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QMap<QString, Printing::Step> steps{{u"recorded"_qs, Printing::Step::Recorded},
                                              {u"submitted"_qs, Printing::Step::Submitted},
                                              {u"finished"_qs, Printing::Step::Finished},
                                              {u"settled"_qs, Printing::Step::Settled}};
    Settings settings;
    ReceiptPrinterSetup &printer = settings.receiptPrinter;
    if (args[3] == u"network" && args.size() == 5) {
        printer.connection = ReceiptPrinterSetup::Connection::Network;
        printer.host = u"127.0.0.1"_qs;
        printer.port = quint16(args[4].toUInt());
        printer.askStatus = true;
    }
    const QString what = qEnvironmentVariable("XP_PRINTKILL_WHAT", u"receipt"_qs);
    if (what == u"paid")
        settings.counter.copies = 2;
    SettingsStore store;
    store.set(settings);
    Printing printing(args[1], store);
    const auto killAtStep = [&] {
        if (steps.contains(args[2])) {
            const Printing::Step killAt = steps.value(args[2]);
            printing.setStepHook([killAt](Printing::Step step) {
                if (step == killAt)
                    std::raise(SIGKILL);
            });
        }
    };
    try {
        ReceiptInput receipt = CoffeeReceipt();
        if (what == u"paid")
            receipt.payment = PaymentLines{PaymentMethod::Cash, 5000, 2600};
        if (what == u"receipt" || what == u"paid")
            killAtStep();
        const qint64 number = printing.printReceipt(receipt, FontRecord{}, EscPosOptions{});
        killAtStep();
        const QDateTime now = QDateTime::currentDateTime();
        const SlipHead head{{u"0"_qs, u"0"_qs, u"0"_qs}, u"kill"_qs, now, u"张三"_qs};
        if (what == u"refund") {
            RefundRequest refund;
            refund.receipt = number;
            refund.lines = {{0, u"1.00"_qs, 1200}};
            refund.margins = {u"0"_qs, u"0"_qs, u"0"_qs};
            printing.printRefund(refund, FontRecord{}, EscPosOptions{});
        } else if (what == u"void") {
            printing.recordVoid({number, now, u"张三"_qs, u"kill"_qs});
            printing.printUnrecorded(ComposeVoidSlip({head, number, 2400, u"kill"_qs}),
                                     FontRecord{}, EscPosOptions{});
        } else if (what == u"shift") {
            printing.recordShift({now, u"张三"_qs, 0, 2400, 2400});
            ShiftSlipInput slip;
            slip.head = head;
            printing.printUnrecorded(ComposeShiftSlip(slip), FontRecord{}, EscPosOptions{});
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
