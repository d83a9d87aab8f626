// A program that prints one receipt and is killed at a chosen step of the print sequence, as a
// power cut or a crash would stop the till (tst_printkill):
//
//   xp_printkill JOURNAL STEP cups
//   xp_printkill JOURNAL STEP network PORT
//
// STEP is recorded, submitted, finished, settled or none. The receipt is the sample coffee
// receipt; with "cups" it goes to the default CUPS queue.

#include "common/SampleReceipt.h"
#include "printing/Printing.h"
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
    SettingsStore store;
    store.set(settings);
    Printing printing(args[1], store);
    if (steps.contains(args[2])) {
        const Printing::Step killAt = steps.value(args[2]);
        printing.setStepHook([killAt](Printing::Step step) {
            if (step == killAt)
                std::raise(SIGKILL);
        });
    }
    try {
        printing.printReceipt(CoffeeReceipt(), FontRecord{}, EscPosOptions{});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
