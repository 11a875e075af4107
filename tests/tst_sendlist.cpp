// The send list and cycle send, against real loopback peers and the real timer.
#include "bytes/Gbk.h"
#include "controls/Assign.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "net/Binding.h"
#include "net/ClientTable.h"
#include "sending/TimedSend.h"
#include "support/SendTexts.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "support/core/SocketOptions.h"
#include "ui/unitMain.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

namespace {
using namespace SendTexts;

// The entries given by number hold these texts; every other entry is empty.
void setEntries(const MainControls &c, const QMap<int, QString> &texts)
{
    for (int k = 1; k <= MainControls::kEntries; ++k)
        c.edt[k - 1]->setText(texts.value(k));
}

// Cycle send switched on by the user with this interval.
void startCycle(const MainControls &c, int interval)
{
    c.edtCycleTimer->setText(QString::number(interval));
    c.cbCycleSend->click();
}

// Whether cycle send is fully off: box unticked, timer stopped, controls usable.
bool cycleOff(WindowRig &rig)
{
    const MainControls &c = rig.c;
    return !c.cbCycleSend->isChecked() && !rig.w->tmCycleSend().isActive() &&
           c.edtCycleTimer->isEnabled() && c.btnSendData->isEnabled() &&
           c.btnSendFile->isEnabled() && c.cbAutoSend->isEnabled();
}

// Pixels of the widget as painted that are navy, the send button's caption colour.
int navyPixels(QWidget *w)
{
    const QImage image = w->grab().toImage();
    int navy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            navy += p.red() < 60 && p.green() < 60 && p.blue() > 90;
        }
    return navy;
}

// The window's own end of a client connection closes without telling the window,
// so the next write to that client fails while the client stays listed.
void breakWindowSide(WindowRig &rig, const QTcpSocket &client)
{
    QTcpSocket *own = rig.table().record(rig.recordOf(client)).connection;
    own->blockSignals(true);
    own->abort();
}

// The far end resets the connection at once (no orderly close).
bool resetFromFar(QTcpSocket *far)
{
    if (!SocketOptions::resetOnClose(far->socketDescriptor()))
        return false;
    far->abort();
    return true;
}
} // namespace

class TestSendList : public QObject {
    Q_OBJECT
private slots:
    void entrySendCutsTextAndShowsEntry_data();
    void entrySendCutsTextAndShowsEntry();
    void unboundEntryLeavesSendAreaAlone();
    void entryRefusalSwitchesCycleOffFirst_data();
    void entryRefusalSwitchesCycleOffFirst();
    void serverTcpFailureEndsOnlyTheEntrySend_data();
    void serverTcpFailureEndsOnlyTheEntrySend();
    void clientSocketErrorLetsTheEntrySendGoOn();
    void saveToList_data();
    void saveToList();
    void entriesSurviveRestart();

    void cycleSendsFilledEntriesInTurn();
    void cycleSwitchesTheControls();
    void unbindingStopsCycleAtNextTick();
    void cycleWithEveryEntryEmptyWaits();
    void cycleTickIsNeverNested();
};

void TestSendList::entrySendCutsTextAndShowsEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("hex, outer spaces") << "  ab c  " << true << QByteArray("\xAB\xC0");
    QTest::newRow("text, outer spaces") << " hi " << false << QByteArray("hi");
    QTest::newRow("text, tab and inner spaces") << "\ta  b \t" << false << QByteArray("a  b");
    QTest::newRow("GBK text") << "Korvex科技" << false << Gbk::encode(QStringLiteral("Korvex科技"));
    QTest::newRow("spaces only, text") << "   " << false << QByteArray();
    QTest::newRow("spaces only, hex") << "   " << true << QByteArray();
}

void TestSendList::entrySendCutsTextAndShowsEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    WindowRig rig;
    QVERIFY2(rig.readyToSend(0), rig.failure());
    QTcpSocket *peer = rig.addClient();
    QVERIFY2(peer, rig.failure());
    const MainControls &c = rig.c;
    c.mmSendData->setPlainText(QStringLiteral("before"));
    Assign::checked(c.cbSendHex, !hex);
    c.edt[11]->setText(entry);
    Assign::checked(c.cb[11], hex);

    c.btn[11]->click();

    QCOMPARE(rig.datagram(), bytes);
    if (!bytes.isEmpty())
        QCOMPARE(WindowRig::received(peer, bytes.size()), bytes);
    QVERIFY(WindowRig::quiet(peer));
    QCOMPARE(counter(c.lbTX), bytes.size());
    QCOMPARE(counter(c.lbUDPTX), bytes.size());
    QCOMPARE(c.mmSendData->toPlainText(), entry); // shown untrimmed
    QCOMPARE(c.cbSendHex->isChecked(), hex);
    QCOMPARE(c.edt[11]->text(), entry);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestSendList::unboundEntryLeavesSendAreaAlone()
{
    WindowRig rig; // never bound
    const MainControls &c = rig.c;
    c.mmSendData->setPlainText(QStringLiteral("mine"));
    QVERIFY(c.cb[3]->isChecked() && !c.cbSendHex->isChecked());
    QSignalSpy cycleClicks(c.cbCycleSend, &QCheckBox::clicked);

    c.btn[3]->click();

    QCOMPARE(rig.alerts.messages.size(), 1);
    QCOMPARE(rig.alerts.messages[0].kind, QStringLiteral("information"));
    QCOMPARE(rig.alerts.messages[0].text, kUnboundMessage);
    QCOMPARE(c.mmSendData->toPlainText(), QStringLiteral("mine"));
    QVERIFY(!c.cbSendHex->isChecked());
    // The off branch of cycle send ran although cycle send was off.
    QCOMPARE(cycleClicks.size(), 1);
    QCOMPARE(cycleClicks[0][0].toBool(), false);
    QVERIFY(cycleOff(rig));
}

void TestSendList::entryRefusalSwitchesCycleOffFirst_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("not hex text with the hex flag") << "not hex" << kNotHex;
    QTest::newRow("server role without clients") << "no clients" << kNoClients;
    QTest::newRow("UDP destination unusable") << "udp fails" << kUdpFailed;
    QTest::newRow("TCP write to a client fails") << "tcp fails" << kTcpFailed;
    QTest::newRow("unbound") << "unbound" << kUnboundMessage;
}

void TestSendList::entryRefusalSwitchesCycleOffFirst()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(situation == "no clients" || situation == "tcp fails" ? 1 : 2),
             rig.failure());
    std::unique_ptr<QTcpSocket> client;
    if (situation == "tcp fails") {
        client = rig.connectClient();
        QVERIFY2(client, rig.failure());
        breakWindowSide(rig, *client);
    }
    if (situation == "udp fails")
        c.edtUDPRemoteIP->setText(QString());
    if (situation == "unbound")
        rig.clickActivate();
    Assign::checked(c.cb[0], situation == "not hex"); // entry 1 is "Korvex科技"

    startCycle(c, 60000); // running, but its own ticks are far off
    QVERIFY(rig.w->tmCycleSend().isActive());
    QList<int> boxesAtSwitchOff;
    connect(c.cbCycleSend, &QCheckBox::clicked, this,
            [&] { boxesAtSwitchOff << rig.alerts.messages.size(); });

    c.btn[0]->click();

    QCOMPARE(rig.alerts.texts(), QStringList{message});
    QCOMPARE(boxesAtSwitchOff, QList<int>{0}); // switched off before the box
    QVERIFY(cycleOff(rig));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QCOMPARE(counter(c.lbUDPTX), 0);
}

void TestSendList::serverTcpFailureEndsOnlyTheEntrySend_data()
{
    QTest::addColumn<bool>("entryButton");
    QTest::newRow("entry button: the datagram is not sent") << true;
    QTest::newRow("send button: the datagram still goes") << false;
}

void TestSendList::serverTcpFailureEndsOnlyTheEntrySend()
{
    QFETCH(bool, entryButton);
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(0), rig.failure());
    auto client = rig.connectClient();
    QVERIFY2(client, rig.failure());
    breakWindowSide(rig, *client);
    c.edt[4]->setText(QStringLiteral("abc"));
    c.mmSendData->setPlainText(QStringLiteral("abc"));

    (entryButton ? static_cast<QAbstractButton *>(c.btn[4]) : c.btnSendData)->click();

    QCOMPARE(rig.alerts.texts(), QStringList{kTcpFailed});
    if (entryButton) {
        QVERIFY(WindowRig::quiet(&rig.udpPeer));
        QCOMPARE(counter(c.lbUDPTX), 0);
    } else {
        QCOMPARE(rig.datagram(), QByteArray("abc"));
        QCOMPARE(counter(c.lbUDPTX), 3);
    }
}

void TestSendList::clientSocketErrorLetsTheEntrySendGoOn()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *far = rig.connectAsClient();
    QVERIFY2(far, rig.failure());
    c.rgSendOption->setItemIndex(0);
    setEntries(c, {{1, QStringLiteral("abc")}});
    startCycle(c, 400);

    QVERIFY(resetFromFar(far));
    c.btn[0]->click();

    // The write does not fail at once: the datagram goes, and the connection's own
    // error handling reports the reset and unbinds.
    QCOMPARE(rig.datagram(), QByteArray("abc"));
    QTRY_COMPARE(rig.alerts.texts(), QStringList{Binding::kCannotConnect});
    QVERIFY(!rig.bound());
    QVERIFY(c.cbCycleSend->isChecked()); // on until its next tick meets the unbound window
    QTRY_COMPARE(rig.alerts.texts(), (QStringList{Binding::kCannotConnect, kUnboundMessage}));
    QVERIFY(cycleOff(rig));
}

void TestSendList::saveToList_data()
{
    QTest::addColumn<QString>("sendArea");
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<bool>("flagAfter");
    QTest::newRow("hex text keeps a ticked flag") << "01 02" << true << true;
    QTest::newRow("hex text does not set the flag") << "01 02" << false << false;
    QTest::newRow("plain text clears the flag") << "hello 你好" << true << false;
    QTest::newRow("two lines clear the flag") << "01\n02" << true << false;
}

void TestSendList::saveToList()
{
    QFETCH(QString, sendArea);
    QFETCH(bool, flagBefore);
    QFETCH(bool, flagAfter);
    TestEnv env;
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();
    Assign::checked(c.cb[6], flagBefore);
    c.mmSendData->setPlainText(sendArea);

    QCOMPARE(c.N1->title(), QStringLiteral("保存至列表"));
    QCOMPARE(c.pi[6]->text(), QStringLiteral("7"));
    c.pi[6]->trigger();

    const QString expected = QString(sendArea).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(c.edt[6]->text(), expected);
    QCOMPARE(c.cb[6]->isChecked(), flagAfter);
    StoredSettings file;
    QCOMPARE(file.value("0/Datalist/edt7").toString(), expected);
    QCOMPARE(file.value("0/Datalist/cb7").toInt(), flagAfter ? 1 : 0);
    QCOMPARE(c.mmSendData->toPlainText(), sendArea);
    for (int k : {6, 8})
        QVERIFY(c.edt[k - 1]->text().isEmpty());
    QVERIFY(alerts.messages.isEmpty());
}

void TestSendList::entriesSurviveRestart()
{
    TestEnv env;
    QMap<int, QString> texts;
    QMap<int, bool> flags;
    {
        RecordingAlerts alerts;
        auto w = startWindow(alerts);
        QCOMPARE(w->copyNumber(), 0);
        const MainControls &c = w->controls();
        for (int k = 1; k <= MainControls::kEntries; ++k) {
            texts[k] = k % 3 == 0   ? QStringLiteral("%1 0%1").arg(k % 10)
                       : k % 3 == 1 ? QStringLiteral("  第%1条 entry ").arg(k)
                                    : QString(); // entries 2 to 4 had defaults
            // A flag the user ticks on a text that is not hex text is kept too.
            flags[k] = k % 4 == 0 || k == 7;
            c.edt[k - 1]->setText(texts[k]);
            if (c.cb[k - 1]->isChecked() != flags[k])
                c.cb[k - 1]->click();
        }
        w->close();
    }
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    QCOMPARE(w->copyNumber(), 0);
    const MainControls &c = w->controls();
    for (int k = 1; k <= MainControls::kEntries; ++k) {
        QCOMPARE(c.edt[k - 1]->text(), texts[k]);
        QCOMPARE(c.cb[k - 1]->isChecked(), flags[k]);
    }
    QVERIFY(alerts.messages.isEmpty());
}

void TestSendList::cycleSendsFilledEntriesInTurn()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(0), rig.failure());
    QTcpSocket *peer = rig.addClient();
    QVERIFY2(peer, rig.failure());
    setEntries(
        c, {{1, QStringLiteral("one")}, {2, QStringLiteral("  ")}, {5, QStringLiteral("five")}});

    startCycle(c, 50);
    QCOMPARE(counter(c.lbUDPTX), 0); // the first entry goes one interval later
    QCOMPARE(rig.w->timedSend().CycleIndex(), 0);

    // Entry 2 holds spaces: it is sent, as the empty payload.
    const QList<QByteArray> expected = {"one", "", "five", "one", "", "five"};
    QList<QByteArray> got;
    for (int i = 0; i < expected.size(); ++i)
        got << rig.datagram();
    QCOMPARE(got, expected);
    QCOMPARE(WindowRig::received(peer, 14), QByteArray("onefiveonefive"));

    // Off right after entry 2, on again: the cycle starts afresh at entry 1.
    QVERIFY(QTest::qWaitFor([&] { return rig.w->timedSend().CycleIndex() == 2; }));
    QCOMPARE(c.mmSendData->toPlainText(), QStringLiteral("  "));
    c.cbCycleSend->click();
    QVERIFY(cycleOff(rig));
    QByteArray last;
    while (!WindowRig::quiet(&rig.udpPeer))
        last = rig.udpPeer.receiveDatagram().data();
    QCOMPARE(last, QByteArray());
    (void)peer->readAll();
    startCycle(c, 50);
    QCOMPARE(rig.datagram(), QByteArray("one"));
    QCOMPARE(c.mmSendData->toPlainText(), QStringLiteral("one"));
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestSendList::cycleSwitchesTheControls()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QTimer &timer = rig.w->tmCycleSend();
    startCycle(c, 60000);
    QVERIFY(c.cbCycleSend->isChecked());
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 60000);
    QVERIFY(!c.edtCycleTimer->isEnabled());
    QVERIFY(!c.cbAutoSend->isChecked() && !c.cbAutoSend->isEnabled());
    QVERIFY(!c.btnSendData->isEnabled() && !c.btnSendFile->isEnabled());
    QVERIFY(c.cbCycleSend->isEnabled());
    // A click on the disabled send button sends nothing, and the button looks disabled:
    // its navy caption turns grey.
    c.btnSendData->click();
    QVERIFY(rig.alerts.messages.isEmpty());
    QCOMPARE(navyPixels(c.btnSendData), 0);

    QTest::keyClick(c.cbCycleSend, Qt::Key_Space); // the keyboard switches it off like a click
    QVERIFY(cycleOff(rig));
    QVERIFY(c.cbCycleSend->isEnabled());
    QVERIFY(navyPixels(c.btnSendData) > 20);
}

void TestSendList::unbindingStopsCycleAtNextTick()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    setEntries(c, {{3, QStringLiteral("three")}, {4, QStringLiteral("four")}});
    startCycle(c, 50);
    QCOMPARE(rig.datagram(), QByteArray("three"));
    rig.clickActivate();
    QVERIFY(!rig.bound());

    QTRY_VERIFY(!c.cbCycleSend->isChecked());
    QCOMPARE(rig.alerts.messages.size(), 1);
    QCOMPARE(rig.alerts.messages[0].kind, QStringLiteral("information"));
    QCOMPARE(rig.alerts.messages[0].text, kUnboundMessage);
    QVERIFY(cycleOff(rig));
    // The due entry was shown before the binding check refused it.
    const int due = rig.w->timedSend().CycleIndex();
    QCOMPARE(c.mmSendData->toPlainText(), c.edt[due - 1]->text());
    QTest::qWait(150);
    QCOMPARE(rig.alerts.messages.size(), 1);
}

void TestSendList::cycleWithEveryEntryEmptyWaits()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    setEntries(c, {});
    c.mmSendData->setPlainText(QStringLiteral("untouched"));
    startCycle(c, 10);
    QTest::qWait(100); // about ten ticks
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QVERIFY(c.cbCycleSend->isChecked() && rig.w->tmCycleSend().isActive());
    QCOMPARE(c.mmSendData->toPlainText(), QStringLiteral("untouched"));
    QVERIFY(rig.alerts.messages.isEmpty());

    c.edt[8]->setText(QStringLiteral("nine")); // filled while the cycle runs
    QCOMPARE(rig.datagram(), QByteArray("nine"));
    QCOMPARE(rig.datagram(), QByteArray("nine"));
}

void TestSendList::cycleTickIsNeverNested()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    setEntries(c, {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
    // Inside the first tick, a handler runs a nested event loop for several
    // intervals, as a modal message box does. Qt holds back a timer's event while
    // that same event is being handled, but not once the timer has been started
    // anew; the handler does that too.
    bool spun = false;
    int sentDuringLoop = -1;
    int indexDuringLoop = -1;
    connect(c.mmSendData, &QPlainTextEdit::textChanged, this, [&] {
        if (spun)
            return;
        spun = true;
        const int before = counter(c.lbUDPTX);
        rig.w->tmCycleSend().start();
        QTest::qWait(150);
        sentDuringLoop = counter(c.lbUDPTX) - before;
        indexDuringLoop = rig.w->timedSend().CycleIndex();
    });
    startCycle(c, 20);

    QCOMPARE(rig.datagram(), QByteArray("one"));
    QVERIFY(spun);
    QCOMPARE(sentDuringLoop, 0);
    QCOMPARE(indexDuringLoop, 1);
    QCOMPARE(rig.datagram(), QByteArray("two")); // ticks go on once it has returned
    QVERIFY(rig.alerts.messages.isEmpty());
}

LARKSPAN_WIDGET_TEST_MAIN(TestSendList)
#include "tst_sendlist.moc"
