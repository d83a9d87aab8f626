/*
 * Turns a DiagnosticFacts into the text of the report: a heading, the connection, the paper
 * settings, the probe, the test page and the last prints. Everything printed comes from the facts
 * the caller filled in, the time it passes, and Qt's own version and system name; no printer is
 * asked and no journal is read here. The fixed words stay as source strings in the constants and
 * are looked up when a line is built, so the report follows the translators installed at that
 * moment. DiagnosticReport collects the lines in order, taking two groups from connectionLines and
 * outcomeLines, and joins them at the end.
 */
#include "Diagnostics.h"

#include <QCoreApplication>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

// The report's words, translated in the context "Diagnostics".
constexpr const char *Title = QT_TRANSLATE_NOOP("Diagnostics", "Receipt printer diagnostic report");
constexpr const char *Made = QT_TRANSLATE_NOOP("Diagnostics", "Made: %1");
constexpr const char *Version = QT_TRANSLATE_NOOP("Diagnostics", "Program version: %1 (Qt %2, %3)");
constexpr const char *Printer = QT_TRANSLATE_NOOP("Diagnostics", "Printer: %1");
constexpr const char *ViaUsb = QT_TRANSLATE_NOOP("Diagnostics", "Connection: USB device %1");
constexpr const char *ViaNetwork = QT_TRANSLATE_NOOP("Diagnostics", "Connection: network %1:%2");
constexpr const char *ViaQueue = QT_TRANSLATE_NOOP("Diagnostics", "Connection: CUPS queue %1, %2");
constexpr const char *RawQueue = QT_TRANSLATE_NOOP("Diagnostics", "no driver (ESC/POS)");
constexpr const char *DrawnQueue = QT_TRANSLATE_NOOP("Diagnostics", "with a driver (pages)");
constexpr const char *Device = QT_TRANSLATE_NOOP(
    "Diagnostics", "Device file: owner %1, group %2, mode %3; this user can write %4, read %5");
constexpr const char *Yes = QT_TRANSLATE_NOOP("Diagnostics", "yes");
constexpr const char *No = QT_TRANSLATE_NOOP("Diagnostics", "no");
constexpr const char *DeviceId = QT_TRANSLATE_NOOP("Diagnostics", "IEEE 1284 device id: %1");
constexpr const char *NotKnown = QT_TRANSLATE_NOOP("Diagnostics", "not known");
constexpr const char *Paper = QT_TRANSLATE_NOOP(
    "Diagnostics", "Paper: %1 columns; code page: %2; ask the printer for its state: %3");
constexpr const char *Asked = QT_TRANSLATE_NOOP("Diagnostics", "Asked now: %1");
constexpr const char *StatusBytes
    = QT_TRANSLATE_NOOP("Diagnostics", "Status answers (DLE EOT 1, 2, 4): %1");
constexpr const char *NoAnswers = QT_TRANSLATE_NOOP("Diagnostics", "none");
constexpr const char *TestPage = QT_TRANSLATE_NOOP("Diagnostics", "Test page in %1: %2");
constexpr const char *NoTestPage
    = QT_TRANSLATE_NOOP("Diagnostics", "Test page: none printed in this set-up");
constexpr const char *LastPrints = QT_TRANSLATE_NOOP("Diagnostics", "Last prints (newest first):");
constexpr const char *NoPrints = QT_TRANSLATE_NOOP("Diagnostics", "  none");
constexpr const char *JournalUnread
    = QT_TRANSLATE_NOOP("Diagnostics", "  the receipt journal could not be read: %1");
constexpr const char *ReceiptPrint = QT_TRANSLATE_NOOP("Diagnostics", "receipt %1");
constexpr const char *Reprint = QT_TRANSLATE_NOOP("Diagnostics", "reprint of receipt %1");
// In the order of RecordState.
constexpr const char *StateTexts[] = {
    QT_TRANSLATE_NOOP("Diagnostics", "sending: never settled"),
    QT_TRANSLATE_NOOP("Diagnostics", "printed"),
    QT_TRANSLATE_NOOP("Diagnostics", "unconfirmed: it may not have come out"),
    QT_TRANSLATE_NOOP("Diagnostics", "not printed"),
};

// QT_TRANSLATE_NOOP only marks a string for the translation tools; the lookup happens here. The
// context must be the one used in the constants, otherwise nothing is found and the English source
// comes back.
QString translated(const char *source)
{
    return QCoreApplication::translate("Diagnostics", source);
}

QString yesNo(bool value)
{
    return translated(value ? Yes : No);
}

// How the printer is reached, its device's access and id.
QStringList connectionLines(const FoundPrinter &p)
{
    QStringList lines{translated(Printer).arg(p.name)};
    // There is no default: a kind added to FoundPrinter without a case here would give only the
    // line with the printer's name.
    switch (p.kind) {
    case FoundPrinter::Kind::Usb:
        lines << translated(ViaUsb).arg(p.device);
        if (p.access.exists) {
            // All five texts go into one arg call, which fills the places in a single pass, so a
            // percent sign in an owner or group name is not taken for a place to fill.
            lines << translated(Device).arg(p.access.owner, p.access.group, ModeText(p.access.mode),
                                            yesNo(p.access.writable), yesNo(p.access.readable));
        }
        // Tested apart from `exists`, so that a device file that is not there can still have its
        // reason shown.
        if (!p.access.problem.isEmpty())
            lines << u"  "_s + p.access.problem;
        lines << translated(DeviceId).arg(p.deviceId.isEmpty() ? translated(NotKnown)
                                                               : QString::fromUtf8(p.deviceId));
        break;
    case FoundPrinter::Kind::Network:
        lines << translated(ViaNetwork).arg(p.host).arg(p.port);
        break;
    case FoundPrinter::Kind::CupsQueue:
        lines << translated(ViaQueue).arg(p.name, translated(p.queue.raw ? RawQueue : DrawnQueue));
        break;
    }
    return lines;
}

// The heading is followed by exactly one of three things: the journal's problem, "none", or a line
// for each print. The problem is tested first, so that a journal that could not be read does not
// look like one without prints.
QStringList outcomeLines(const DiagnosticFacts &facts)
{
    QStringList lines{translated(LastPrints)};
    if (!facts.outcomesProblem.isEmpty())
        return lines << translated(JournalUnread).arg(facts.outcomesProblem);
    if (facts.outcomes.isEmpty())
        return lines << translated(NoPrints);
    for (const PrintOutcome &o : facts.outcomes) {
        // The state's value is the index into StateTexts, so a state added to RecordState needs
        // its text at the same position there.
        lines << u"  %1  %2  %3  %4"_s.arg(
            o.printedAt.toString(u"yyyy-MM-dd HH:mm:ss"_s),
            translated(o.reprint ? Reprint : ReceiptPrint).arg(o.receipt),
            translated(StateTexts[int(o.state)]), o.queue);
    }
    return lines;
}

} // namespace

// The encoding's value is the index, so the names must stay in the order of CodePage::Encoding.
// They bypass translated() and read the same in every language.
QString EncodingName(CodePage::Encoding encoding)
{
    static const QString names[] = {u"GBK"_s, u"GB18030"_s, u"BIG5"_s};
    return names[int(encoding)];
}

QString DiagnosticReport(const DiagnosticFacts &facts, const QDateTime &now)
{
    QStringList lines{translated(Title),
                      translated(Made).arg(now.toString(u"yyyy-MM-dd HH:mm:ss"_s)),
                      translated(Version).arg(facts.version, QString::fromLatin1(qVersion()),
                                              QSysInfo::prettyProductName()),
                      QString()};
    lines << connectionLines(facts.printer);
    // The number fills %1 first, then the two texts fill the lowest places left, %2 and %3: 48
    // columns, Gbk and true give "Paper: 48 columns; code page: GBK; ask the printer for its
    // state: yes".
    lines << translated(Paper)
                 .arg(facts.columns)
                 .arg(EncodingName(facts.encoding), yesNo(facts.askStatus));
    // Without a probe both lines are left out; a probe that brought no bytes still shows its text,
    // with "none" for the answers. Bytes 0x12 0x16 would show as "12 16".
    if (facts.probe) {
        lines << translated(Asked).arg(facts.probe->text);
        lines << translated(StatusBytes)
                     .arg(facts.probe->statusBytes.isEmpty()
                              ? translated(NoAnswers)
                              : QString::fromLatin1(facts.probe->statusBytes.toHex(' ')));
    }
    // The test page is named with its own encoding, which may differ from the one now set and
    // shown above.
    if (facts.testPage.isEmpty())
        lines << translated(NoTestPage);
    else
        lines << translated(TestPage).arg(EncodingName(facts.testPageEncoding), facts.testPage);
    lines << QString();
    lines << outcomeLines(facts);
    // join puts line ends only between the lines; the last one is added so that the text ends with
    // a complete line.
    return lines.join(u'\n') + u'\n';
}
