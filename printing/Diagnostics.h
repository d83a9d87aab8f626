#pragma once

// The printer set-up's diagnostic report: a text file a shop sends to whoever helps it with a
// printer that misbehaves. It says how the printer is reached and what it answered, the code
// page and the test page's result, the program's version and how the last prints ended; never
// a receipt's contents, never a password (the shop server's settings are left out).

#include "journal/Journal.h"
#include "printing/PrinterDiscovery.h"
#include "printing/PrinterTrial.h"

#include "base/CodePage.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct DiagnosticFacts
{
    QString version; // the program's
    FoundPrinter printer;
    int columns = 0;
    CodePage::Encoding encoding = CodePage::Encoding::Gbk;
    bool askStatus = false;
    std::optional<ProbeResult> probe; // the printer asked for the report
    // The last test page printed in the set-up, in the code page it went in; empty: none.
    QString testPage;
    CodePage::Encoding testPageEncoding = CodePage::Encoding::Gbk;
    QList<PrintOutcome> outcomes; // newest first
    QString outcomesProblem;      // why the journal could not be read; empty when it was
};

// The report's text, made at `now`, in the user's language.
QString DiagnosticReport(const DiagnosticFacts &facts, const QDateTime &now);

// The code page's name as the set-up and the report show it: "GBK", "GB18030", "BIG5".
QString EncodingName(CodePage::Encoding encoding);
