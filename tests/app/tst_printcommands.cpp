// The print and journal commands come from their module at the first of them: the window
// starts and shows without it, and the first journal command loads it and works.

#include "WindowFixture.h"

#include <QAction>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Whether the print commands' module is mapped into this process.
bool moduleMapped()
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("/printcommands.so");
}

} // namespace

class TestPrintCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    void loadedAtTheFirstCommandThatNeedsThem()
    {
        QVERIFY(!moduleMapped());
        WindowFixture f;
        f.open();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QVERIFY2(!moduleMapped(), "start-up loaded the print commands");

        f.child<QAction>("ActionReprintLast")->trigger();
        QVERIFY2(f.desktop.errors.isEmpty(), qPrintable(f.desktop.errors.join(u'\n')));
        QCOMPARE(f.desktop.infos, QStringList{u"小票记录中还没有小票。"_s});
        QVERIFY(moduleMapped());
        QVERIFY(QFile::exists(f.window->journalPath()));
    }
};

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
