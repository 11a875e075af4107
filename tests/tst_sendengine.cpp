// Sending from the send area and from keystrokes, to real loopback peers.
#include "controls/Captions.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Bridge.h"
#include "net/Binding.h"
#include "net/ClientTable.h"
#include "sending/SendEngine.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

// Drives the window through WindowRig and checks three things against one another: what reaches
// the TCP and UDP peers, what the byte counters show and which message boxes were recorded. Each
// test builds its own rig and starts the peers before anything is bound or connected. Data then
// goes out through rig.send, which takes the text, a send option (0 both, 1 TCP only, 2 UDP only)
// and an optional hex flag, or through key clicks in the two receive panes. Reading a peer takes
// the expected bytes off it, so a quiet check placed after the read shows that nothing extra came.
class TestSendEngine : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name and runs the test once for each row, so the
    // two names must change together.
    void sendOptionRoutes_data();
    void sendOptionRoutes();
    void broadcastToThreeClients();
    void selectedClientOnly();
    void noClientsStopsTheWholeSend();
    void pendingClientConnectionCountsSilently();
    void udpPartFailsAfterTcpPart_data();
    void udpPartFailsAfterTcpPart();
    void emptySendAreaSendsEmptyDatagram();
    void payloadBytes_data();
    void payloadBytes();
    void unboundRefusesEverySend();
    void keystrokes();
    void clearSendArea();
};

void TestSendEngine::sendOptionRoutes_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("udp");
    // Two roles times four options give eight rows. Option -1 leaves no radio button selected, and
    // then neither network gets anything.
    for (bool server : {true, false}) {
        const char *role = server ? "server" : "client";
        QTest::addRow("%s, both", role) << server << 0 << true << true;
        QTest::addRow("%s, TCP only", role) << server << 1 << true << false;
        QTest::addRow("%s, UDP only", role) << server << 2 << false << true;
        QTest::addRow("%s, none selected", role) << server << -1 << false << false;
    }
}

void TestSendEngine::sendOptionRoutes()
{
    QFETCH(bool, server);
    QFETCH(int, option);
    QFETCH(bool, tcp);
    QFETCH(bool, udp);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *peer = server ? rig.addClient() : rig.connectAsClient();
    rig.send("ping", option);

    if (tcp)
        QCOMPARE(WindowRig::received(peer, 4), QByteArray("ping"));
    // In the UDP-only rows nothing waits between the send and these two checks, so the counters
    // must already be up when rig.send returns.
    QCOMPARE(counter(rig.c.lbTX), tcp ? 4 : 0);
    QCOMPARE(counter(rig.c.lbUDPTX), udp ? 4 : 0);
    if (udp)
        QCOMPARE(rig.datagram(), QByteArray("ping"));
    // This has to follow rig.datagram(), which takes the one expected datagram. What is left to
    // find is a second copy, or a datagram in a row that should send none.
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QVERIFY(rig.alerts.messages.isEmpty());
    QVERIFY(WindowRig::quiet(peer));
}

void TestSendEngine::broadcastToThreeClients()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QList<QTcpSocket *> peers = {rig.addClient(), rig.addClient(), rig.addClient()};
    QVERIFY2(!peers.contains(nullptr), rig.failure());
    rig.c.cbBroadcast->setChecked(true);
    rig.send("hello", 0);
    for (QTcpSocket *peer : peers)
        QCOMPARE(WindowRig::received(peer, 5), QByteArray("hello"));
    // The TCP counter adds up the bytes written to each client, 3 * 5 = 15, while the UDP side
    // sends a single datagram of 5.
    QCOMPARE(counter(rig.c.lbTX), 15);
    QCOMPARE(counter(rig.c.lbUDPTX), 5);
    QCOMPARE(rig.datagram(), QByteArray("hello"));
}

void TestSendEngine::selectedClientOnly()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *first = rig.addClient();
    QVERIFY2(first, rig.failure());
    QTcpSocket *second = rig.addClient();
    QVERIFY2(second, rig.failure());
    // With nothing selected and broadcast left alone, the send itself must choose a client. It
    // makes row 0 current, which is the first client added.
    QVERIFY(rig.c.lbTCPClient->selectedItems().isEmpty());
    rig.send("x", 1);
    QCOMPARE(rig.c.lbTCPClient->currentRow(), 0);
    QCOMPARE(WindowRig::received(first, 1), QByteArray("x"));
    QVERIFY(WindowRig::quiet(second));

    rig.c.lbTCPClient->setCurrentRow(1);
    rig.send("y", 1);
    QCOMPARE(WindowRig::received(second, 1), QByteArray("y"));
    QVERIFY(WindowRig::quiet(first));
    QCOMPARE(counter(rig.c.lbTX), 2);
}

void TestSendEngine::noClientsStopsTheWholeSend()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    // Option 0 asks for both networks, but the missing client ends the send before its UDP half.
    // Hence one box and a quiet UDP peer.
    rig.send("abc", 0);
    QCOMPARE(rig.alerts.texts(),
             QStringList({"没有已连接的客户端，数据无法发往TCP，\r如果您只需要发往UDP网络，"
                          "请更改发送设置！"}));
    QCOMPARE(rig.alerts.messages[0].kind, QStringLiteral("warning"));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));

    rig.alerts.messages.clear();
    // The same window with UDP only needs no client, so the datagram goes and no box comes.
    rig.send("abc", 2);
    QCOMPARE(rig.datagram(), QByteArray("abc"));
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestSendEngine::pendingClientConnectionCountsSilently()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    // An address that never answers keeps the connection pending, unless this machine
    // refuses it at once, which ends the bind with its box.
    rig.c.rbClient->click();
    const bool bound = rig.bind("192.0.2.1", 9);
    // A failed bind is accepted only if its one box is kCannotConnect; any other outcome fails the
    // test here, before the state check below can skip it.
    QVERIFY2(bound || rig.alerts.texts() == QStringList{Binding::kCannotConnect}, rig.failure());
    if (rig.w->endpoints().TCPClient->state() != QAbstractSocket::ConnectingState)
        QSKIP("this machine refuses the documentation address at once");
    rig.send("12345", 0);
    // The 5 bytes are counted while the connection is still pending, so this counter tells what
    // was handed over for sending, not what a peer received.
    QCOMPARE(counter(rig.c.lbTX), 5);
    QCOMPARE(rig.datagram(), QByteArray("12345"));
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestSendEngine::udpPartFailsAfterTcpPart_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    // The size is also the length of the text, since the test fills it with single-byte letters.
    QTest::addColumn<int>("size");
    // "peer" keeps the UDP peer's own port
    QTest::newRow("empty port") << "127.0.0.1"
                                << "" << 4;
    // 65535 is the highest port number, so 65536 is the first value out of range.
    QTest::newRow("port beyond 65535") << "127.0.0.1"
                                       << "65536" << 4;
    // An IPv4 datagram carries at most 65535 - 20 - 8 = 65507 bytes after the IP and UDP headers;
    // 65508 is one too many, though TCP takes it as a plain stream.
    QTest::newRow("datagram too large") << "127.0.0.1"
                                        << "peer" << 65508;
    QTest::newRow("broadcast destination") << "255.255.255.255"
                                           << "peer" << 4;
}

void TestSendEngine::udpPartFailsAfterTcpPart()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(int, size);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *peer = rig.addClient();
    QVERIFY2(peer, rig.failure());
    rig.c.edtUDPRemoteIP->setText(host);
    if (port != "peer")
        rig.c.edtUDPRemotePort->setText(port);
    const QString text(size, QLatin1Char('z'));
    rig.send(text, 0);
    // TCP is served first and is not undone: the client has the whole text and its bytes stay
    // counted, although the UDP half then fails with the only box.
    QCOMPARE(WindowRig::received(peer, size).size(), size);
    QCOMPARE(counter(rig.c.lbTX), size);
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
    QCOMPARE(rig.alerts.texts(), QStringList({"数据发往UDP网络失败"}));
}

void TestSendEngine::emptySendAreaSendsEmptyDatagram()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    rig.send("", 2);
    // An empty payload looks the same as no datagram when only the data is compared. The wait for
    // a pending datagram and isValid() below prove that one really arrived.
    QVERIFY(QTest::qWaitFor([&] { return rig.udpPeer.hasPendingDatagrams(); }));
    const QNetworkDatagram d = rig.udpPeer.receiveDatagram();
    QVERIFY(d.isValid());
    QCOMPARE(d.data().size(), 0);
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
    QVERIFY(rig.alerts.messages.isEmpty());

    // A datagram of 65507 bytes is the largest that goes.
    rig.send(QString(65507, QLatin1Char('m')), 2);
    QCOMPARE(rig.datagram().size(), 65507);
}

void TestSendEngine::payloadBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("bytes");
    // Six ASCII letters take one byte each and the two Chinese characters two each, so 10 bytes
    // are expected.
    QTest::newRow("GBK text") << "Korvex科技" << false
                              << QByteArray("\x4B\x6F\x72\x76\x65\x78\xBF\xC6\xBC\xBC");
    // A line break in the send area goes out as CR LF: five characters become six bytes.
    QTest::newRow("two lines") << "ab\ncd" << false << QByteArray("ab\r\ncd");
    QTest::newRow("outer spaces are sent") << "  hi  " << false << QByteArray("  hi  ");
    // The emoji is two UTF-16 units in a QString, yet it must become a single question mark, not
    // two.
    QTest::newRow("not in GBK") << "a😀b" << false << QByteArray("a?b");
    QTest::newRow("hex") << "41 42 43" << true << QByteArray("ABC");
    // Spaces are dropped before the digits are paired: "41424" gives 41, 42 and a lone 4, which is
    // filled with a zero on the right to 40.
    QTest::newRow("hex odd") << "4 142 4" << true << QByteArray("\x41\x42\x40");
}

void TestSendEngine::payloadBytes()
{
    QFETCH(QString, text);
    QFETCH(bool, hex);
    QFETCH(QByteArray, bytes);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    rig.send(text, 2, hex);
    QCOMPARE(rig.datagram(), bytes);
    QCOMPARE(rig.c.mmSendData->toPlainText(), text); // the send area is left as it was
}

void TestSendEngine::unboundRefusesEverySend()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    rig.send("abc", 2);
    // Keys typed in either pane meet the same binding check as the send button, so the three
    // attempts give three boxes.
    QTest::keyClick(rig.c.mmReceive, 'A');
    QTest::keyClick(rig.c.mmReceiveUDP, 'B');
    QCOMPARE(rig.alerts.texts(), QStringList({"请先绑定接口", "请先绑定接口", "请先绑定接口"}));
    QCOMPARE(rig.alerts.messages[0].kind, QStringLiteral("information"));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));

    // A hex text that ends in a line break is refused by the send button.
    QVERIFY2(rig.bind(), rig.failure());
    // Clearing the three earlier boxes lets the next comparison see the hex refusal alone.
    rig.alerts.messages.clear();
    rig.send("41 42\n", 2, true);
    QCOMPARE(rig.alerts.texts(), QStringList({"含有非16进制数据，不能以16进制模式发送"}));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
}

void TestSendEngine::keystrokes()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    rig.c.rgSendOption->setItemIndex(2); // keystrokes ignore the send option
    rig.c.cbSendHex->setChecked(true);   // ... and the hex box

    QTest::keyClick(rig.c.mmReceive, 'A');
    // By the padding rule in payloadBytes, "A" read as hex would go out as the byte A0. Getting
    // the letter itself shows that the hex box was ignored.
    QCOMPARE(WindowRig::received(server, 1), QByteArray("A"));
    QCOMPARE(counter(rig.c.lbTX), 1);
    QCOMPARE(rig.c.mmSendData->toPlainText(), QStringLiteral("A"));
    // The key is sent and added to the send area, but the pane it was typed in does not show it.
    QVERIFY(rig.c.mmReceive->bytes().isEmpty());

    QTest::keyClick(rig.c.mmReceive, Qt::Key_Return);
    // Return sends a lone CR, unlike a line break in the send area, which goes as CR LF.
    QCOMPARE(WindowRig::received(server, 1), QByteArray("\r"));
    QCOMPARE(counter(rig.c.lbTX), 2);

    QTest::keyClick(rig.c.mmReceiveUDP, 'u');
    QCOMPARE(rig.datagram(), QByteArray("u"));
    QCOMPARE(counter(rig.c.lbUDPTX), 1);
    QCOMPARE(rig.c.mmSendData->toPlainText().size(), 2); // "A" and the line break only
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestSendEngine::clearSendArea()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    rig.c.mmSendData->setPlainText("something");
    rig.c.cbSendHex->setChecked(true);
    rig.c.btnClearSend->click();
    QVERIFY(rig.c.mmSendData->toPlainText().isEmpty());
    QVERIFY(rig.c.mmSendData->hasFocus());
    // Clearing removes the text and moves the focus, but must leave the hex choice as the user set
    // it.
    QVERIFY(rig.c.cbSendHex->isChecked());

    rig.c.lbRX->setText("7");
    rig.c.lbUDPTX->setText("9");
    rig.c.btnCounterReset->click();
    // Two labels were given nonzero values above, so the reset is seen to change them; the other
    // two must read zero as well.
    for (CounterLabel *l : {rig.c.lbRX, rig.c.lbTX, rig.c.lbUDPRX, rig.c.lbUDPTX})
        QCOMPARE(l->text(), QStringLiteral("0"));

    // Counts go past 32 bits without turning negative.
    rig.c.lbTX->setText("2147483647");
    Counters &counts = rig.w->bridge().counters();
    // The sum starts from the number just written into the label, so the label's text and the
    // count must stay in step: 2147483647 + 1 = 2147483648.
    counts.add(Counter::TcpOut, 1);
    QCOMPARE(rig.c.lbTX->text(), QStringLiteral("2147483648"));
    // The amount added is 2^32, which would vanish in 32-bit arithmetic. The expected sum is
    // 2147483648 + 4294967296 = 6442450944.
    counts.add(Counter::TcpOut, 4294967296LL);
    QCOMPARE(rig.c.lbTX->text(), QStringLiteral("6442450944"));
}

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file, and
// it must come after the class.
LARKSPAN_WIDGET_TEST_MAIN(TestSendEngine)
#include "tst_sendengine.moc"
