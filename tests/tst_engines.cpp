// The send engine and the relay with only the controls and collaborators they
// are given, no window: real loopback sockets on both sides.
#include "controls/Captions.h"
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "net/OptionItems.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Outlet.h"
#include "datapath/RelayEngine.h"
#include "sending/SendEngine.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/Alerts.h"
#include "support/TestMain.h"

#include <QAction>
#include <QCheckBox>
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

#include <memory>

namespace {

class Recorded : public Alerts {
public:
    void warning(const QString &text) override { texts << text; }
    void information(const QString &text) override { texts << text; }
    void error(const QString &text) override { texts << text; }
    QStringList texts;
};

// The controls the two engines and the outlet touch, made by hand.
struct Controls {
    Controls()
    {
        rbServer = new QRadioButton(&form);
        rbClient = new QRadioButton(&form);
        rbServer->setChecked(true);
        lbTCPClient = new QListWidget(&form);
        lbTCPClient->setSelectionMode(QAbstractItemView::SingleSelection);
        for (RadioGroup **g : {&rgSendOption, &rgInboundTCP, &rgInboundUDP}) {
            *g = new RadioGroup(&form);
            (*g)->setItems({"0", "1", "2"});
            (*g)->setItemIndex(0);
        }
        cgClientIO = new CheckGroup(&form);
        cgClientIO->setItems({"0", "1"});
        mmReceive = new ReceivePane(&form);
        mmReceiveUDP = new ReceivePane(&form);
        btnActivate = new QPushButton(Captions::kBound, &form);
        btnStopDisplay = new QPushButton(Captions::kShowing, &form);
        for (QCheckBox **b : {&cbAutoClear, &cbHexDisplay, &cbSendHex, &cbBroadcast})
            *b = new QCheckBox(&form);
        for (CounterLabel **l : {&lbRX, &lbTX, &lbUDPRX, &lbUDPTX})
            *l = new CounterLabel(&form);
        edtUDPRemoteIP = new QLineEdit(&form);
        edtUDPRemotePort = new QLineEdit(&form);
        mmSendData = new QPlainTextEdit(&form);
        miDisconnect = new QAction(&form);
        miSelectConnect = new QAction(&form);
    }

    QWidget form;
    QRadioButton *rbServer, *rbClient;
    QListWidget *lbTCPClient;
    RadioGroup *rgSendOption, *rgInboundTCP, *rgInboundUDP;
    CheckGroup *cgClientIO;
    ReceivePane *mmReceive, *mmReceiveUDP;
    QPushButton *btnActivate, *btnStopDisplay;
    QCheckBox *cbAutoClear, *cbHexDisplay, *cbSendHex, *cbBroadcast;
    CounterLabel *lbRX, *lbTX, *lbUDPRX, *lbUDPTX;
    QLineEdit *edtUDPRemoteIP, *edtUDPRemotePort;
    QPlainTextEdit *mmSendData;
    QAction *miDisconnect, *miSelectConnect;
};

// The engines in the server role, listening on loopback, sending datagrams to a
// peer here.
struct Engines {
    Engines()
    {
        endpoints.TCPServer = &server;
        endpoints.TCPClient = &client;
        endpoints.IdUDPServer = &udpListener;
        endpoints.IdUDPClient = &udpSender;
        table.Empty();

        serverClients = std::make_unique<ServerClients>(
            ServerClients::Controls{c.lbTCPClient, c.miDisconnect, c.miSelectConnect}, table,
            &server);
        QObject::connect(&server, &QTcpServer::newConnection, serverClients.get(),
                         &ServerClients::acceptPending);

        const Outlet::Controls oc{c.lbTCPClient, c.edtUDPRemoteIP, c.edtUDPRemotePort, c.lbTX,
                                  c.lbUDPTX};
        outlet = std::make_unique<Outlet>(oc, endpoints, table);

        const SendEngine::Controls sc{c.btnActivate, c.rbServer,    c.rbClient,     c.mmSendData,
                                      c.cbSendHex,   c.cbBroadcast, c.rgSendOption, c.lbTCPClient};
        send = std::make_unique<SendEngine>(sc, *outlet, alerts);

        const RelayEngine::Controls rc{
            c.rbServer,     c.rbClient,  c.lbTCPClient,  c.rgInboundTCP,   c.rgInboundUDP,
            c.cgClientIO,   c.mmReceive, c.mmReceiveUDP, c.btnStopDisplay, c.cbAutoClear,
            c.cbHexDisplay, c.lbRX,      c.lbUDPRX};
        relay = std::make_unique<RelayEngine>(rc, endpoints, table, *outlet, alerts);
        QObject::connect(serverClients.get(), &ServerClients::clientRead, relay.get(),
                         &RelayEngine::TCPServerClientRead);
    }

    // Listens, binds the UDP listener and aims the outlet at the UDP peer.
    bool open()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return fail("listen", server.errorString());
        if (!udpListener.bind(QHostAddress::LocalHost, 0))
            return fail("bind the listener", udpListener.errorString());
        if (!udpPeer.bind(QHostAddress::LocalHost, 0))
            return fail("bind the peer", udpPeer.errorString());
        c.edtUDPRemoteIP->setText(QStringLiteral("127.0.0.1"));
        c.edtUDPRemotePort->setText(QString::number(udpPeer.localPort()));
        return true;
    }

    // A client of the server role, once the engines have listed it.
    QTcpSocket *addClient()
    {
        auto *peer = new QTcpSocket(&c.form);
        const int before = c.lbTCPClient->count();
        peer->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!QTest::qWaitFor([&] { return c.lbTCPClient->count() == before + 1; })) {
            fail("list a client", peer->errorString());
            return nullptr;
        }
        return peer;
    }

    QByteArray datagram()
    {
        if (!QTest::qWaitFor([this] { return udpPeer.hasPendingDatagrams(); }))
            return "<none>";
        return udpPeer.receiveDatagram().data();
    }

    static QByteArray received(QTcpSocket *peer, int bytes)
    {
        QByteArray data;
        (void)QTest::qWaitFor([&] {
            data += peer->readAll();
            return data.size() >= bytes;
        });
        return data;
    }

    bool fail(const char *what, const QString &error)
    {
        failure = QStringLiteral("could not %1: %2").arg(QLatin1String(what), error);
        return false;
    }

    Controls c;
    Recorded alerts;
    QTcpServer server;
    QTcpSocket client;
    QUdpSocket udpListener, udpSender, udpPeer;
    Endpoints endpoints;
    ClientTable table;
    std::unique_ptr<ServerClients> serverClients;
    std::unique_ptr<Outlet> outlet;
    std::unique_ptr<SendEngine> send;
    std::unique_ptr<RelayEngine> relay;
    QString failure;
};

} // namespace

class TestEngines : public QObject {
    Q_OBJECT
private slots:
    void sendOptionRoutes_data();
    void sendOptionRoutes();
    void selectedClientIsChosenOnce();
    void relayForwardsBothWays();
};

void TestEngines::sendOptionRoutes_data()
{
    QTest::addColumn<SendOption>("option");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<bool>("udp");
    QTest::newRow("TCP and UDP") << SendOption::TcpAndUdp << true << true;
    QTest::newRow("TCP only") << SendOption::TcpOnly << true << false;
    QTest::newRow("UDP only") << SendOption::UdpOnly << false << true;
}

void TestEngines::sendOptionRoutes()
{
    QFETCH(SendOption, option);
    QFETCH(bool, tcp);
    QFETCH(bool, udp);
    Engines e;
    QVERIFY2(e.open(), qPrintable(e.failure));
    QTcpSocket *peer = e.addClient();
    QVERIFY2(peer, qPrintable(e.failure));

    e.c.rgSendOption->select(option);
    e.c.mmSendData->setPlainText(QStringLiteral("41 42 0D 0A"));
    e.c.cbSendHex->setChecked(true);
    e.send->btnSendDataClick();

    const QByteArray payload("AB\r\n");
    if (tcp)
        QCOMPARE(Engines::received(peer, payload.size()), payload);
    if (udp)
        QCOMPARE(e.datagram(), payload);
    QCOMPARE(e.c.lbTX->value(), tcp ? payload.size() : 0);
    QCOMPARE(e.c.lbUDPTX->value(), udp ? payload.size() : 0);
    QVERIFY(e.alerts.texts.isEmpty());
}

void TestEngines::selectedClientIsChosenOnce()
{
    // Without broadcast, the first listed client is selected by the send and keeps
    // the selection; the next send goes to it again.
    Engines e;
    QVERIFY2(e.open(), qPrintable(e.failure));
    QTcpSocket *first = e.addClient();
    QTcpSocket *second = e.addClient();
    QVERIFY2(first && second, qPrintable(e.failure));
    QVERIFY(e.c.lbTCPClient->selectedItems().isEmpty());

    e.c.rgSendOption->select(SendOption::TcpOnly);
    for (const char *text : {"one", "two"}) {
        e.c.mmSendData->setPlainText(QString::fromLatin1(text));
        e.send->btnSendDataClick();
    }
    QCOMPARE(Engines::received(first, 6), QByteArray("onetwo"));
    QCOMPARE(e.c.lbTCPClient->selectedItems().size(), 1);
    QCOMPARE(e.c.lbTCPClient->row(e.c.lbTCPClient->selectedItems().first()), 0);
    QTest::qWait(50);
    QCOMPARE(second->bytesAvailable(), 0);
}

void TestEngines::relayForwardsBothWays()
{
    Engines e;
    QVERIFY2(e.open(), qPrintable(e.failure));
    QTcpSocket *peer = e.addClient();
    QVERIFY2(peer, qPrintable(e.failure));

    // A TCP chunk is shown, counted and leaves as one datagram.
    peer->write("from tcp");
    QCOMPARE(e.datagram(), QByteArray("from tcp"));
    QCOMPARE(e.c.mmReceive->bytes(), QByteArray("from tcp"));
    QCOMPARE(e.c.lbRX->value(), 8);
    QCOMPARE(e.c.lbUDPTX->value(), 8);

    // A datagram is shown, counted and written to every client.
    QUdpSocket source;
    QVERIFY2(source.bind(QHostAddress::LocalHost, 0), qPrintable(source.errorString()));
    source.writeDatagram("from udp", QHostAddress::LocalHost, e.udpListener.localPort());
    QCOMPARE(Engines::received(peer, 8), QByteArray("from udp"));
    QTRY_COMPARE(e.c.mmReceiveUDP->bytes(), QByteArray("from udp"));
    QCOMPARE(e.c.lbUDPRX->value(), 8);
    QCOMPARE(e.c.lbTX->value(), 8);
    QVERIFY(e.alerts.texts.isEmpty());
}

LARKSPAN_WIDGET_TEST_MAIN(TestEngines)
#include "tst_engines.moc"
