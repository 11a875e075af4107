// The send engine with only the controls it is given and the bridge's core, no
// window: real loopback sockets on both sides.
#include "controls/Captions.h"
#include "controls/ClientListBox.h"
#include "controls/RadioGroup.h"
#include "datapath/Outlet.h"
#include "sending/SendEngine.h"
#include "support/TestMain.h"
#include "support/core/BridgeRig.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The controls the send engine touches, made by hand, over a bridge in the server role
// whose client list is the hand-made list box.
struct Engine {
    Engine() : listBox(new QListWidget(&form))
    {
        // The list's rows come from the bridge's client table through this object, so a test adds
        // a client at the rig and never fills the list by hand.
        new ClientListBox(listBox, rig.bridge->clientList());
        listBox->setSelectionMode(QAbstractItemView::SingleSelection);
        c.btnActivate = new QPushButton(Captions::kBound, &form);
        c.rbServer = new QRadioButton(&form);
        c.rbClient = new QRadioButton(&form);
        // Radio buttons under one parent exclude each other, so this also leaves rbClient off.
        c.rbServer->setChecked(true);
        c.mmSendData = new QPlainTextEdit(&form);
        c.cbSendHex = new QCheckBox(&form);
        c.cbBroadcast = new QCheckBox(&form);
        c.rgSendOption = new RadioGroup(&form);
        c.rgSendOption->setItems({"0", "1", "2"});
        c.rgSendOption->setItemIndex(0);
        c.lbTCPClient = listBox;
        // Built last, once the control pointers set above are in c.
        send = std::make_unique<SendEngine>(c, rig.bridge->outlet(), rig.alerts);
    }

    // Declaration order matters: form is built before the widgets parented to it. Destruction runs
    // in reverse, so send goes before the rig whose outlet and alerts it was given, and form
    // deletes its child widgets last.
    QWidget form;
    QListWidget *listBox;
    BridgeRig rig;
    SendEngine::Controls c;
    std::unique_ptr<SendEngine> send;
};

} // namespace

class TestEngines : public QObject {
    Q_OBJECT
private slots:
    void sendOptionRoutes_data();
    void sendOptionRoutes();
    void selectedClientIsChosenOnce();
};

void TestEngines::sendOptionRoutes_data()
{
    QTest::addColumn<SendOption>("option");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("udp");
    // The two flags say where the payload must arrive; a path marked false must also leave its
    // counter at 0.
    QTest::newRow("TCP and UDP") << SendOption::TcpAndUdp << true << true;
    QTest::newRow("TCP only") << SendOption::TcpOnly << true << false;
    QTest::newRow("UDP only") << SendOption::UdpOnly << false << true;
}

void TestEngines::sendOptionRoutes()
{
    QFETCH(SendOption, option);
    QFETCH(bool, tcp);
    QFETCH(bool, udp);
    Engine e;
    QVERIFY2(e.rig.bind(Role::Server), e.rig.failure());
    QTcpSocket *peer = e.rig.addClient();
    QVERIFY2(peer, e.rig.failure());

    e.c.rgSendOption->select(option);
    // With the hex box ticked this text is read as digit pairs: 41 42 0D 0A becomes the four bytes
    // "AB\r\n".
    e.c.mmSendData->setPlainText(QStringLiteral("41 42 0D 0A"));
    e.c.cbSendHex->setChecked(true);
    e.send->btnSendDataClick();

    const QByteArray payload("AB\r\n");
    if (tcp)
        QCOMPARE(receivedFrom(peer, payload.size()), payload);
    if (udp)
        QCOMPARE(e.rig.datagram(), payload);
    QCOMPARE(e.rig.bridge->counters().value(Counter::TcpOut), tcp ? payload.size() : 0);
    QCOMPARE(e.rig.bridge->counters().value(Counter::UdpOut), udp ? payload.size() : 0);
    for (const TrafficLog::Entry &out : e.rig.log.entries)
        QCOMPARE(out.cause, Cause::SendButton);
    QVERIFY(e.rig.alerts.texts.isEmpty());
}

void TestEngines::selectedClientIsChosenOnce()
{
    // Without broadcast, the first listed client is selected by the send and keeps
    // the selection; the next send goes to it again.
    Engine e;
    QVERIFY2(e.rig.bind(Role::Server), e.rig.failure());
    QTcpSocket *first = e.rig.addClient();
    QTcpSocket *second = e.rig.addClient();
    QVERIFY2(first && second, e.rig.failure());
    // Connecting selects nothing, so the selection found at the end was made by sending.
    QVERIFY(e.listBox->selectedItems().isEmpty());

    e.c.rgSendOption->select(SendOption::TcpOnly);
    for (const char *text : {"one", "two"}) {
        e.c.mmSendData->setPlainText(QString::fromLatin1(text));
        e.send->btnSendDataClick();
    }
    // TCP keeps no message borders, so both sends are read as one run of 3 + 3 bytes; nothing is
    // added between them.
    QCOMPARE(receivedFrom(first, 6), QByteArray("onetwo"));
    QCOMPARE(e.listBox->selectedItems().size(), 1);
    QCOMPARE(e.listBox->row(e.listBox->selectedItems().first()), 0);
    // Runs the event loop for a while so that bytes wrongly sent to the second client would have
    // arrived before the check.
    QTest::qWait(50);
    QCOMPARE(second->bytesAvailable(), 0);
}

LARKSPAN_WIDGET_TEST_MAIN(TestEngines)
#include "tst_engines.moc"
