// The package's udev rule, read by a small parser of the rule syntax it uses and matched
// against the sysfs fixtures as udev would match their devices: every USB printer-class device
// (usbmisc lpN) gets the uaccess tag, and nothing else does (a HID device on the same class, a
// parallel-port printer, a serial adapter).

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <fnmatch.h>

using namespace Qt::StringLiterals;

namespace {

struct Key
{
    QString name;
    QString op; // "==", "!=", "=", "+="
    QString value;
};

using Rule = QList<Key>;

// The rules of a file: one per line that is neither blank nor a comment, its keys as udev
// writes them (KEY=="value", separated by commas). A line the parser cannot read fails.
QList<Rule> parseRules(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    static const QRegularExpression key(
        uR"re(^\s*([A-Z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|=)\s*"([^"]*)"\s*$)re"_s);
    QList<Rule> rules;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        Rule rule;
        for (const QString &part : line.split(u',')) {
            const QRegularExpressionMatch m = key.match(part);
            if (!m.hasMatch())
                qFatal("unreadable key \"%s\"", qPrintable(part));
            rule.append({m.captured(1), m.captured(2), m.captured(3)});
        }
        rules.append(rule);
    }
    return rules;
}

// A udev pattern: shell glob, "|" between alternatives.
bool matches(const QString &pattern, const QString &value)
{
    for (const QString &alternative : pattern.split(u'|')) {
        if (::fnmatch(alternative.toUtf8().constData(), value.toUtf8().constData(), 0) == 0)
            return true;
    }
    return false;
}

// The tags the rules give a device of `subsystem` named `kernel`. Only the keys the rule may
// use are known; any other makes the test fail rather than guess.
QStringList tagsOf(const QList<Rule> &rules, const QString &subsystem, const QString &kernel)
{
    QStringList tags;
    for (const Rule &rule : rules) {
        bool all = true;
        for (const Key &k : rule) {
            if (k.op != u"==" && k.op != u"!=")
                continue;
            QString value;
            if (k.name == u"SUBSYSTEM")
                value = subsystem;
            else if (k.name == u"KERNEL")
                value = kernel;
            else
                qFatal("the test does not know the key %s", qPrintable(k.name));
            all = all && matches(k.value, value) == (k.op == u"==");
        }
        if (!all)
            continue;
        for (const Key &k : rule) {
            if (k.name == u"TAG" && k.op == u"+=")
                tags.append(k.value);
        }
    }
    return tags;
}

} // namespace

class TestUdevRule : public QObject
{
    Q_OBJECT

private slots:
    void fixtureDevices_data()
    {
        QTest::addColumn<QString>("subsystem");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("tagged");
        const QDir classes(QStringLiteral(XP_FIXTURES "/sysfs/class"));
        for (const QString &subsystem : classes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString &kernel :
                 QDir(classes.filePath(subsystem)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const bool printer = subsystem == u"usbmisc" && kernel.startsWith(u"lp"_s);
                QTest::addRow("%s/%s", qPrintable(subsystem), qPrintable(kernel))
                    << subsystem << kernel << printer;
            }
        }
    }
    void fixtureDevices()
    {
        QFETCH(QString, subsystem);
        QFETCH(QString, kernel);
        QFETCH(bool, tagged);
        const QList<Rule> rules
            = parseRules(QStringLiteral(XP_SOURCE "/packaging/"
                                                  "70-xiaopiao-receipt-printers.rules"));
        QVERIFY(!rules.isEmpty());
        QCOMPARE(tagsOf(rules, subsystem, kernel).contains(u"uaccess"_s), tagged);
    }
};

QTEST_GUILESS_MAIN(TestUdevRule)
#include "tst_udevrule.moc"
