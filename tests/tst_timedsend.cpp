// Auto send, the interval edits of both timed senders and how auto send and cycle
// send exclude each other, against real loopback peers and the real timers.
#include "controls/Assign.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "net/ClientTable.h"
#include "sending/TimedSend.h"
#include "support/SendTexts.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

namespace {
using namespace SendTexts;
// The full text of the one warning that badInterval expects from either sender; it is compared
// character for character.
const QString kBadInterval = QStringLiteral("发送周期设置错误");

// The period goes into the edit before the click, because switching on is what reads it. click()
// is used, not setChecked(), so that the box emits clicked as it does for a user; on a disabled
// box click() does nothing, so auto send must be available when this is called.
void startAuto(const MainControls &c, int period)
{
    c.edtTimer->setText(QString::number(period));
    c.cbAutoSend->click();
}

// Auto send fully off: box unticked, timer stopped, the four controls usable.
bool autoOff(WindowRig &rig)
{
    const MainControls &c = rig.c;
    // The timer is asked as well as the box, because the two can differ: after a bad interval
    // badInterval finds the box ticked and the timer stopped.
    return !c.cbAutoSend->isChecked() && !rig.w->tmAutoSend().isActive() &&
           c.edtTimer->isEnabled() && c.cbCycleSend->isEnabled() && c.btnSendData->isEnabled() &&
           c.btnSendFile->isEnabled();
}

// Auto send fully on.
bool autoOn(WindowRig &rig)
{
    const MainControls &c = rig.c;
    // The timer is left out here. Callers prove that it runs by the datagrams that arrive, or ask
    // tmAutoSend() themselves. The cycle interval edit is left out too, since it stays enabled
    // while auto send runs.
    return c.cbAutoSend->isChecked() && c.cbAutoSend->isEnabled() && !c.edtTimer->isEnabled() &&
           !c.cbCycleSend->isChecked() && !c.cbCycleSend->isEnabled() &&
           !c.btnSendData->isEnabled() && !c.btnSendFile->isEnabled();
}

// The counterpart of autoOn for the list: here the running timer is part of the condition, and it
// is the auto send box that must be off and disabled.
bool cycleOn(WindowRig &rig)
{
    const MainControls &c = rig.c;
    return c.cbCycleSend->isChecked() && rig.w->tmCycleSend().isActive() &&
           !c.edtCycleTimer->isEnabled() && !c.cbAutoSend->isChecked() &&
           !c.cbAutoSend->isEnabled() && !c.btnSendData->isEnabled() && !c.btnSendFile->isEnabled();
}

// Reads datagrams until one equals `wanted`; every one before it must be `previous`.
bool arrivesAfter(WindowRig &rig, const QByteArray &previous, const QByteArray &wanted)
{
    // Ticks that fired before the change may still be waiting in the socket, so repeats of the old
    // text are tolerated. The bound ends the loop if the change never shows: at the 20 ms period
    // used here, 200 datagrams span about 4 s.
    for (int i = 0; i < 200; ++i) {
        const QByteArray d = rig.datagram();
        if (d == wanted)
            return true;
        // `wanted` is tested first, so when both arguments are equal the very next datagram has to
        // match. Anything that is neither text fails at once instead of being skipped.
        if (d != previous) {
            qWarning() << "unexpected datagram" << d;
            return false;
        }
    }
    qWarning() << "only" << previous << "arrived, never" << wanted;
    return false;
}
} // namespace

// Qt Test runs these slots in the order of declaration and fills a test's rows from the slot of
// the same name ending in _data. Each test builds its own WindowRig, so every row starts with a
// new window.
class TestTimedSend : public QObject {
    Q_OBJECT
private slots:
    void autoSendsTheCutSendArea_data();
    void autoSendsTheCutSendArea();
    void autoReadsSendAreaAndHexBoxAtEachTick();
    void autoRefusalSwitchesItOffFirst_data();
    void autoRefusalSwitchesItOffFirst();
    void listEntrySentDuringAutoSend();
    void autoAndCycleExcludeEachOther_data();
    void autoAndCycleExcludeEachOther();
    void badInterval_data();
    void badInterval();
    void intervalZeroNeverFires_data();
    void intervalZeroNeverFires();
    void intervalEditsTakeDigitsOnly_data();
    void intervalEditsTakeDigitsOnly();
    void cycleIntervalChangeLeavesAutoSendRunning();
};

void TestTimedSend::autoSendsTheCutSendArea_data()
{
    QTest::addColumn<QString>("sendArea");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text, final line break") << "ping\n" << false << QByteArray("ping");
    // The final break has to be cut before the hex check: a break that stays inside the text is
    // refused, as the row "01\n02" of autoRefusalSwitchesItOffFirst shows.
    QTest::newRow("hex, final line break") << "01 02\n" << true << QByteArray("\x01\x02");
    // Tab, blanks and breaks go at both ends only. The blanks around the inner break stay and the
    // break itself becomes CR LF, so "x \n y" leaves as "x \r\n y".
    QTest::newRow("tabs, spaces and breaks around") << "\t x \n y \n\n"
                                                    << false << QByteArray("x \r\n y");
    // Cutting leaves nothing, yet this is no refusal: the test wants empty payloads, auto send
    // still on and no message box.
    QTest::newRow("spaces only") << "   " << false << QByteArray();
}

void TestTimedSend::autoSendsTheCutSendArea()
{
    QFETCH(QString, sendArea);
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    WindowRig rig;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    rig.c.mmSendData->setPlainText(sendArea);
    Assign::checked(rig.c.cbSendHex, hex);
    startAuto(rig.c, 20);
    QCOMPARE(counter(rig.c.lbUDPTX), 0); // the first send comes one period later
    QVERIFY(autoOn(rig));

    QCOMPARE(rig.datagram(), bytes);
    // The second datagram shows that the timer repeats and that the first send left the text fit
    // to be sent again.
    QCOMPARE(rig.datagram(), bytes);
    QVERIFY(autoOn(rig));
    QVERIFY(rig.alerts.messages.isEmpty());
    QCOMPARE(rig.c.mmSendData->toPlainText(), sendArea); // never changed by auto send
}

void TestTimedSend::autoReadsSendAreaAndHexBoxAtEachTick()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    c.mmSendData->setPlainText(QStringLiteral("first"));
    startAuto(c, 20);
    // Waiting for one datagram makes sure that the timer is running before the text is touched.
    QCOMPARE(rig.datagram(), QByteArray("first"));

    // setPlainText() leaves the cursor at the start, where the key would give "!first" instead of
    // "first!".
    c.mmSendData->moveCursor(QTextCursor::End);
    QTest::keyClicks(c.mmSendData, "!"); // typed while auto send runs
    QVERIFY(arrivesAfter(rig, "first", "first!"));
    c.mmSendData->setPlainText(QStringLiteral("41 42"));
    QVERIFY(arrivesAfter(rig, "first!", "41 42"));
    // The area already holds valid hex when the box is ticked. With "first!" still in it, the next
    // tick would refuse the text and end auto send. Now 41 42 turns from five characters into the
    // two bytes "AB".
    Assign::checked(c.cbSendHex, true);
    QVERIFY(arrivesAfter(rig, "41 42", "AB"));
    QVERIFY(rig.alerts.messages.isEmpty());
    QVERIFY(autoOn(rig));
}

void TestTimedSend::autoRefusalSwitchesItOffFirst_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    // An empty value means that nothing at all may reach the UDP peer.
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("unbound") << "unbound" << kUnboundMessage << QByteArray();
    QTest::newRow("hex with a line break inside") << "not hex" << kNotHex << QByteArray();
    QTest::newRow("server role without clients") << "no clients" << kNoClients << QByteArray();
    QTest::newRow("UDP destination unusable") << "udp fails" << kUdpFailed << QByteArray();
    // Unlike a list entry, auto send goes on to the UDP part after a TCP failure.
    QTest::newRow("TCP write to a client fails") << "tcp fails" << kTcpFailed << QByteArray("x");
}

void TestTimedSend::autoRefusalSwitchesItOffFirst()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(QByteArray, datagram);
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(situation == "no clients" || situation == "tcp fails" ? 0 : 2),
             rig.failure());
    std::unique_ptr<QTcpSocket> client;
    if (situation == "tcp fails") {
        client = rig.connectClient();
        QVERIFY2(client, rig.failure());
        // This is the window's own end of the connection. Its signals are blocked before abort(),
        // so nothing connected to the socket hears of the loss, and the next tick still finds the
        // client in the table and tries to write to a closed socket.
        QTcpSocket *own = rig.table().record(rig.recordOf(*client)).connection;
        own->blockSignals(true);
        own->abort();
    }
    if (situation == "udp fails")
        c.edtUDPRemoteIP->setText(QString());
    if (situation == "unbound")
        rig.clickActivate();
    c.mmSendData->setPlainText(situation == "not hex" ? "01\n02" : "x");
    Assign::checked(c.cbSendHex, situation == "not hex");
    // Holds, for each click of the box, how many message boxes had been shown by then. The click
    // in startAuto adds the first 0 and the switch-off adds the second; if the message came before
    // the switch-off, the second number would be 1.
    QList<int> boxesAtSwitchOff;
    connect(c.cbAutoSend, &QCheckBox::clicked, this,
            [&] { boxesAtSwitchOff << rig.alerts.messages.size(); });

    startAuto(c, 20);
    // The event loop has not run since the click, so no tick can have come yet and auto send must
    // still look fully on.
    QVERIFY(autoOn(rig));
    QTRY_VERIFY(!c.cbAutoSend->isChecked());

    QCOMPARE(rig.alerts.texts(), QStringList{message});
    QCOMPARE(boxesAtSwitchOff, (QList<int>{0, 0})); // on, then off before the box
    QVERIFY(autoOff(rig));
    // Where a datagram is due, it is read first, and only then must the peer stay quiet; otherwise
    // the one expected datagram would count as noise.
    if (datagram.isEmpty()) {
        QVERIFY(WindowRig::quiet(&rig.udpPeer));
    } else {
        QCOMPARE(rig.datagram(), datagram);
        QVERIFY(WindowRig::quiet(&rig.udpPeer));
    }
    // Three periods of 20 ms, enough for a timer that was still running to add a second message.
    QTest::qWait(60); // no further tick
    QCOMPARE(rig.alerts.messages.size(), 1);
}

void TestTimedSend::listEntrySentDuringAutoSend()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    c.mmSendData->setPlainText(QStringLiteral("area"));
    // The blanks around the entry are cut when it is sent, so the peer is expected to get "entry".
    c.edt[9]->setText(QStringLiteral(" entry "));
    startAuto(c, 20);
    QCOMPARE(rig.datagram(), QByteArray("area"));

    // The list's buttons stay usable; the entry becomes what the next ticks send.
    QVERIFY(c.btn[9]->isEnabled());
    c.btn[9]->click();
    QVERIFY(arrivesAfter(rig, "area", "entry"));
    // The click accounts for one "entry" only, so the second has to come from a tick. As both
    // arguments are the same, a late "area" would fail here.
    QVERIFY(arrivesAfter(rig, "entry", "entry"));
    QVERIFY(autoOn(rig));

    // A refused entry switches cycle send off, whose off branch enables the send
    // buttons while auto send keeps its box; the next tick refuses the same text.
    Assign::checked(c.cb[0], true); // "Korvex科技" with the hex flag
    c.btn[0]->click();
    QCOMPARE(rig.alerts.texts(), QStringList{kNotHex});
    // These two checks must stay between the click and the next wait: the timer fires only from
    // the event loop, and its next tick unticks the box.
    QVERIFY(c.btnSendData->isEnabled());
    QVERIFY(c.cbAutoSend->isChecked());
    // The first text comes from the click on the entry, the second from the tick that finds the
    // same text in the send area. That tick then switches auto send off properly.
    QTRY_COMPARE(rig.alerts.texts(), (QStringList{kNotHex, kNotHex}));
    QVERIFY(autoOff(rig));
}

void TestTimedSend::autoAndCycleExcludeEachOther_data()
{
    QTest::addColumn<bool>("autoFirst");
    QTest::newRow("auto send, then cycle send") << true;
    QTest::newRow("cycle send, then auto send") << false;
}

void TestTimedSend::autoAndCycleExcludeEachOther()
{
    QFETCH(bool, autoFirst);
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    // Every entry but the first is emptied, so the cycle has only "list" to send and arrivesAfter
    // can treat any other text as a mistake. The entries are numbered from 1, the array from 0.
    for (int k = 1; k <= MainControls::kEntries; ++k)
        c.edt[k - 1]->setText(k == 1 ? QStringLiteral("list") : QString());
    c.mmSendData->setPlainText(QStringLiteral("area"));
    c.edtTimer->setText(QStringLiteral("20"));
    c.edtCycleTimer->setText(QStringLiteral("20"));
    QCheckBox *first = autoFirst ? c.cbAutoSend : c.cbCycleSend;
    QCheckBox *second = autoFirst ? c.cbCycleSend : c.cbAutoSend;

    first->click();
    QVERIFY(autoFirst ? autoOn(rig) : cycleOn(rig));
    QCOMPARE(rig.datagram(), QByteArray(autoFirst ? "area" : "list"));
    // The other box is disabled: the user cannot tick it.
    QVERIFY(!second->isEnabled());
    QTest::mouseClick(second, Qt::LeftButton);
    QVERIFY(!second->isChecked());

    // Ticked from code all the same, it switches the first one off.
    Assign::checked(second, true);
    QVERIFY(autoFirst ? cycleOn(rig) : autoOn(rig));
    // The line above tells about the sender that took over; that the replaced one has also stopped
    // its timer is asked separately.
    QVERIFY(!(autoFirst ? rig.w->tmAutoSend() : rig.w->tmCycleSend()).isActive());
    if (!autoFirst) // the cycle left its entry in the send area; a running cycle would again
        c.mmSendData->setPlainText(QStringLiteral("area"));
    QVERIFY(arrivesAfter(rig, autoFirst ? "area" : "list", autoFirst ? "list" : "area"));
    // Once the new sender's text has arrived, the next datagram must carry it as well. Two timers
    // running side by side would mix "area" and "list" and fail here.
    QVERIFY(arrivesAfter(rig, autoFirst ? "list" : "area", autoFirst ? "list" : "area"));
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestTimedSend::badInterval_data()
{
    QTest::addColumn<bool>("cycle");
    QTest::addColumn<QString>("text");
    for (bool cycle : {true, false}) {
        const char *which = cycle ? "cycle" : "auto";
        QTest::addRow("%s, emptied", which) << cycle << "";
        // The largest signed 32-bit number is 2147483647, so this is the first value beyond it.
        QTest::addRow("%s, beyond 32 bits", which) << cycle << "2147483648";
        QTest::addRow("%s, pasted letters", which) << cycle << "10a";
        QTest::addRow("%s, negative", which) << cycle << "-5";
    }
}

void TestTimedSend::badInterval()
{
    QFETCH(bool, cycle);
    QFETCH(QString, text);
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    QLineEdit *edit = cycle ? c.edtCycleTimer : c.edtTimer;
    QCheckBox *box = cycle ? c.cbCycleSend : c.cbAutoSend;
    QTimer &timer = cycle ? rig.w->tmCycleSend() : rig.w->tmAutoSend();
    if (text.isEmpty()) {
        // The edit starts with "1000", so four Backspaces empty it. end(false) puts the cursor
        // behind the last digit and drops any selection, which the first Backspace would otherwise
        // delete as a whole.
        edit->setFocus();
        edit->end(false);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        // setText() does not pass through the key filter, which is how letters and a minus sign
        // get in.
        edit->setText(text);
    }
    QCOMPARE(edit->text(), text);

    box->click();

    QCOMPARE(rig.alerts.texts(), QStringList{kBadInterval});
    QCOMPARE(rig.alerts.messages[0].kind, QStringLiteral("warning"));
    // The box keeps its tick although nothing runs, so here its state does not tell whether the
    // sender is working. The edit stays enabled to let the user correct the interval.
    QVERIFY(!timer.isActive());
    QVERIFY(box->isChecked());
    QVERIFY(edit->isEnabled());
    QVERIFY(c.btnSendData->isEnabled() && c.btnSendFile->isEnabled());
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    if (cycle) {
        // Ticked and disabled until a changed interval unticks it; enabled again by
        // auto send's off branch.
        QVERIFY(!box->isEnabled());
        QVERIFY(c.cbAutoSend->isEnabled() && !c.cbAutoSend->isChecked());
        QTest::keyClicks(edit, "1");
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isEnabled());
        // The first click switches auto send on with its untouched interval of 1000, the second
        // takes the off branch. No event loop runs between them, so nothing is sent.
        c.cbAutoSend->click();
        c.cbAutoSend->click();
        QVERIFY(box->isEnabled() && !box->isChecked());
    } else {
        QVERIFY(c.cbCycleSend->isEnabled());
        box->click(); // unticking restores the off state
        QVERIFY(autoOff(rig));
    }
    // Neither way of getting out of the ticked state may bring up a second message.
    QCOMPARE(rig.alerts.messages.size(), 1);
}

void TestTimedSend::intervalZeroNeverFires_data()
{
    QTest::addColumn<bool>("cycle");
    QTest::newRow("cycle send") << true;
    QTest::newRow("auto send") << false;
}

void TestTimedSend::intervalZeroNeverFires()
{
    QFETCH(bool, cycle);
    WindowRig rig;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    const MainControls &c = rig.c;
    (cycle ? c.edtCycleTimer : c.edtTimer)->setText(QStringLiteral("0"));
    (cycle ? c.cbCycleSend : c.cbAutoSend)->click();

    // Zero counts as a valid interval: the controls change as for a running sender and no warning
    // appears. A plain QTimer set to 0 would fire on every pass of the event loop, and this is
    // what the quiet peer and the counter rule out.
    QVERIFY((cycle ? c.cbCycleSend : c.cbAutoSend)->isChecked());
    QVERIFY(!c.btnSendData->isEnabled());
    QVERIFY(!(cycle ? c.edtCycleTimer : c.edtTimer)->isEnabled());
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QCOMPARE(counter(c.lbUDPTX), 0);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestTimedSend::intervalEditsTakeDigitsOnly_data()
{
    QTest::addColumn<bool>("cycle");
    QTest::newRow("edtCycleTimer") << true;
    QTest::newRow("edtTimer") << false;
}

void TestTimedSend::intervalEditsTakeDigitsOnly()
{
    QFETCH(bool, cycle);
    WindowRig rig;
    QLineEdit *edit = cycle ? rig.c.edtCycleTimer : rig.c.edtTimer;
    QCOMPARE(edit->text(), QStringLiteral("1000"));
    edit->setFocus();
    edit->end(false);
    // Of these seven keys only 5 and 7 are digits, so "1000" becomes "100057".
    QTest::keyClicks(edit, "5a -.x7");
    QCOMPARE(edit->text(), QStringLiteral("100057"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("10005"));
    // Keys that type no character work as usual.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Deleting the leading 1 leaves the zeros standing: the edit keeps text and does not tidy it
    // into a number.
    QCOMPARE(edit->text(), QStringLiteral("0005"));
}

void TestTimedSend::cycleIntervalChangeLeavesAutoSendRunning()
{
    WindowRig rig;
    const MainControls &c = rig.c;
    QVERIFY2(rig.readyToSend(2), rig.failure());
    c.mmSendData->setPlainText(QStringLiteral("tick"));
    startAuto(c, 20);
    QVERIFY(c.edtCycleTimer->isEnabled());
    // A typed interval unticks cycle send, and both senders share the send buttons. This key must
    // therefore not run anything that enables those buttons or stops the auto timer.
    QTest::keyClicks(c.edtCycleTimer, "5");

    QVERIFY(autoOn(rig));
    QVERIFY(rig.w->tmAutoSend().isActive());
    QCOMPARE(rig.datagram(), QByteArray("tick"));
    QCOMPARE(rig.datagram(), QByteArray("tick"));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it; without that its meta-object would be missing at link time.
LARKSPAN_WIDGET_TEST_MAIN(TestTimedSend)
#include "tst_timedsend.moc"
