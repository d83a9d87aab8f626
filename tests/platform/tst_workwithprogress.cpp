// Long work behind a progress dialog: it runs on a thread of its own while the window's thread
// goes on with its events, its result or its error comes back, the dialog shows how far it is
// (figures beyond an int scaled down), and Cancel tells the work, which stops.

#include "platform/Desktop.h"
#include "platform/WorkWithProgress.h"

#include "base/Error.h"

#include <QDeadlineTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const ProgressDialogTexts Texts{u"Working..."_s, u"Stop"_s, u"workProgress"_s};

} // namespace

class TestWorkWithProgress : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // The dialog goes with the call that showed it.
        QCOMPARE(window->findChild<QProgressDialog *>(), nullptr);
        window.reset();
    }

    void returnsWhatTheWorkReturns()
    {
        Qt::HANDLE workThread = nullptr;
        const QString result = RunWithProgress(window.get(), Texts, [&](WorkProgress &progress) {
            workThread = QThread::currentThreadId();
            progress.report(1, 1);
            return u"done"_s;
        });
        QCOMPARE(result, u"done"_s);
        QVERIFY(workThread != nullptr);
        QVERIFY(workThread != QThread::currentThreadId());
    }

    void throwsWhatTheWorkThrows()
    {
        try {
            RunWithProgress(window.get(), Texts, [](WorkProgress &) -> int {
                throw XpError(u"The journal cannot be read."_s);
            });
            QFAIL("no error");
        } catch (const XpError &e) {
            QCOMPARE(e.message(), u"The journal cannot be read."_s);
        }
    }

    void showsProgressAndCancels_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addRow("a few") << qint64(10);
        QTest::addRow("beyond an int") << qint64(6'000'000'000);
    }
    void showsProgressAndCancels()
    {
        QFETCH(qint64, total);
        // The window's thread: reads the dialog once it shows the work's figures, then clicks
        // Cancel as a person would. It runs only if the wait leaves the thread free.
        QString label;
        int value = -1;
        int maximum = -1;
        QTimer person;
        person.setInterval(20);
        connect(&person, &QTimer::timeout, this, [&] {
            auto *dialog = window->findChild<QProgressDialog *>(u"workProgress"_s);
            if (!dialog || dialog->maximum() <= 0)
                return;
            person.stop();
            label = dialog->labelText();
            QCOMPARE(dialog->windowTitle(), ApplicationTitle());
            value = dialog->value();
            maximum = dialog->maximum();
            auto *cancel = dialog->findChild<QPushButton *>();
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), u"Stop"_s);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        person.start();

        const bool stopped = RunWithProgress(window.get(), Texts, [&](WorkProgress &progress) {
            const QDeadlineTimer limit(30'000);
            while (progress.report(total / 2, total) && !limit.hasExpired())
                QThread::msleep(5);
            return progress.cancelled();
        });
        QVERIFY(stopped);
        QCOMPARE(label, u"Working..."_s);
        QVERIFY(maximum > 0);
        QVERIFY(maximum <= std::numeric_limits<int>::max());
        QCOMPARE(qint64(value) * 2, qint64(maximum));
    }
};

QTEST_MAIN(TestWorkWithProgress)
#include "tst_workwithprogress.moc"
