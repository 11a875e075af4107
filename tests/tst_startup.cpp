// Copy numbering and shut-down, with real copies of the program holding the real lock.
#include "settings/SettingsStore.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"
#include "ui/unitMain.h"

#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

namespace {

QVariant stored(const QString &key)
{
    return StoredSettings().value(key);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void secondCopyInOneProcessHasItsOwnSettings();
    void counterNeverGoesBelowZero();
    void copiesAsProcesses();

private:
    std::unique_ptr<QProcess> startCopy();
};

void TestStartup::secondCopyInOneProcessHasItsOwnSettings()
{
    TestEnv env;
    RecordingAlerts alerts;
    auto first = startWindow(alerts);
    auto second = startWindow(alerts);
    QCOMPARE(first->copyNumber(), 0);
    QCOMPARE(second->copyNumber(), 1);
    QCOMPARE(stored("Counter").toInt(), 1);
    QCOMPARE(stored("1/Run").toInt(), 1);

    second->controls().edt[4]->setText("copy one");
    second->resize(700, 500);
    QCOMPARE(stored("1/Datalist/edt5").toString(), QStringLiteral("copy one"));
    QCOMPARE(stored("0/Datalist/edt5").toString(), QString());

    second->close();
    QCOMPARE(stored("Counter").toInt(), 0);
    QCOMPARE(stored("1/Win/WinWidth").toInt(), 700);
    QCOMPARE(stored("0/Win/WinWidth").toInt(), 742);
    QVERIFY(alerts.messages.isEmpty());
}

void TestStartup::counterNeverGoesBelowZero()
{
    TestEnv env;
    RecordingAlerts alerts;
    auto only = startWindow(alerts);
    QCOMPARE(stored("Counter").toInt(), 0);
    only->close();
    QCOMPARE(stored("Counter").toInt(), 0);
}

std::unique_ptr<QProcess> TestStartup::startCopy()
{
    auto p = std::make_unique<QProcess>();
    p->setProgram(QString::fromLocal8Bit(qgetenv("LARKSPAN_APP")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
    // Closed as a user closes it: QProcess::terminate() asks its windows to close, and
    // only the Windows platform gives it windows.
    environment.remove("QT_QPA_PLATFORM");
#else
    environment.insert("QT_QPA_PLATFORM", "offscreen");
#endif
    p->setProcessEnvironment(environment); // carries the test's private folders
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    if (!p->waitForStarted())
        qWarning("could not start %s", qPrintable(p->program()));
    return p;
}

void TestStartup::copiesAsProcesses()
{
    if (qEnvironmentVariableIsEmpty("LARKSPAN_APP"))
        QSKIP("LARKSPAN_APP names the program under test; ctest sets it");
    TestEnv env;
    constexpr int kStart = 15000; // each copy shows its splash for a second first

    auto a = startCopy();
    QTRY_COMPARE_WITH_TIMEOUT(stored("0/Run").toInt(), 1, kStart);
    QCOMPARE(stored("Counter").toInt(), 0);
    auto b = startCopy();
    QTRY_COMPARE_WITH_TIMEOUT(stored("Counter").toInt(), 1, kStart);
    QTRY_COMPARE_WITH_TIMEOUT(stored("1/Run").toInt(), 1, kStart);
    auto c = startCopy();
    QTRY_COMPARE_WITH_TIMEOUT(stored("Counter").toInt(), 2, kStart);

    // B closes as a user would close it: the counter goes down by one.
    b->terminate();
    QVERIFY(b->waitForFinished(kStart));
    QCOMPARE(b->exitStatus(), QProcess::NormalExit);
    QCOMPARE(stored("Counter").toInt(), 1);

    // D takes number 2 again, beside the running C.
    auto d = startCopy();
    QTRY_COMPARE_WITH_TIMEOUT(stored("Counter").toInt(), 2, kStart);

    // Every copy is killed: nobody lowers the counter, and the lock is free again.
    for (QProcess *p : {a.get(), c.get(), d.get()}) {
        p->kill();
        p->waitForFinished();
    }
    QCOMPARE(stored("Counter").toInt(), 2);
    RecordingAlerts alerts;
    auto next = startWindow(alerts);
    QCOMPARE(next->copyNumber(), 0);
    QCOMPARE(stored("Counter").toInt(), 0);

    // While this copy holds number 0, a new process counts from the reset counter.
    auto e = startCopy();
    QTRY_COMPARE_WITH_TIMEOUT(stored("Counter").toInt(), 1, kStart);
    e->terminate();
    QVERIFY(e->waitForFinished(kStart));
    QCOMPARE(stored("Counter").toInt(), 0);
}

LARKSPAN_WIDGET_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
