// Binding and unbinding with real loopback sockets: both roles, the failures and
// their messages, the client role's connection events, the key filters.
#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/Shape.h"
#include "controls/TitledPanel.h"
#include "net/Binding.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "support/core/SocketOptions.h"
#include "ui/unitMain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <QWindow>

namespace {
const QString kUnboundStatus = QStringLiteral("等待绑定");
const QString kUnboundTitle = QStringLiteral("绑定-没有绑定");
const QColor kLime(0, 255, 0);
const QColor kGrey(128, 128, 128);

bool listens(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(2000);
}

void verifyUnboundLook(const MainControls &c, bool serverRole)
{
    QCOMPARE(c.btnActivate->text(), Captions::kUnbound);
    QCOMPARE(c.shBinding->penColor(), QColor(Qt::black));
    QCOMPARE(c.shBindingIn->brushColor(), kGrey);
    QCOMPARE(c.pnSetting->title(), kUnboundTitle);
    QCOMPARE(Assign::hintOf(c.pnStatus), kUnboundStatus);
    QCOMPARE(c.pnStatus->toolTip(), QString());
    QCOMPARE(c.btnActivate->window()->windowTitle(), Captions::kCaption);
    QCOMPARE(frameText(c.btnActivate->window()->windowHandle()->title()), Captions::kCaption);
    for (QWidget *e :
         {static_cast<QWidget *>(c.edtUDPPort), static_cast<QWidget *>(c.edtUDPRemoteIP),
          static_cast<QWidget *>(c.edtUDPRemotePort), static_cast<QWidget *>(c.rbServer),
          static_cast<QWidget *>(c.rbClient), static_cast<QWidget *>(c.edtPort)})
        QVERIFY2(e->isEnabled(), qPrintable(e->objectName()));
    QCOMPARE(c.edtRemoteIP->isEnabled(), !serverRole);
}
} // namespace

class TestBinding : public QObject {
    Q_OBJECT
private slots:
    void bindAndUnbind_data();
    void bindAndUnbind();
    void missingEditStopsTheBind_data();
    void missingEditStopsTheBind();
    void emptyUdpPortBinds10000();
    void failedOpen_data();
    void failedOpen();
    void tcpPortZeroListensOnSystemPort();
    void rebindOpensTheNewUdpPort();
    void udpEndpointAllowsBroadcastWithLargeBuffer();
    void refusedConnectionShowsBoundFirst();
    void failedNameResolutionEndsTheConnection();
    void remoteCloseUnbindsWithoutBox();
    void failedSendShowsBoxThenDisconnects();
    void unbindWhilePendingMakesNoConnection_data();
    void unbindWhilePendingMakesNoConnection();
    void neitherRoleTakesTheClientPath();
    void keyFiltersDropOtherCharacters_data();
    void keyFiltersDropOtherCharacters();
};

void TestBinding::bindAndUnbind_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server") << true;
    QTest::newRow("client") << false;
}

void TestBinding::bindAndUnbind()
{
    QFETCH(bool, server);
    WindowRig f;
    const MainControls &c = f.c;
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());

    QTcpServer peer; // the remote server of the client role
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 tcpPort = server ? f.freeTcpPort() : peer.serverPort();
    QVERIFY2(tcpPort, f.failure());
    f.setRole(server);
    f.setEdits(QStringLiteral("127.0.0.1"), QString::number(tcpPort), QString::number(udpPort));
    c.pnSetting->setRolled(false);

    f.clickActivate();

    QVERIFY(f.alerts.messages.isEmpty());
    QCOMPARE(c.btnActivate->text(), Captions::kBound);
    QCOMPARE(c.shBinding->penColor(), kLime);
    QCOMPARE(c.shBindingIn->penColor(), kLime);
    QCOMPARE(c.shBindingIn->brushColor(), kLime);
    const QString title =
        server ? QStringLiteral("(TCP端口)%1<->(UDP端口)%2").arg(tcpPort).arg(udpPort)
               : QStringLiteral("(远程TCP) 127.0.0.1:%1<->(UDP端口)%2").arg(tcpPort).arg(udpPort);
    const QString status = title + QStringLiteral("(UDP目的地)192.168.0.1:10001");
    const QString caption = server ? QStringLiteral("Larkspan V3.1——TCP服务器模式")
                                   : QStringLiteral("Larkspan V3.1——TCP客户端模式");
    QCOMPARE(c.pnSetting->title(), title);
    QCOMPARE(c.pnStatus->text(), status);
    QCOMPARE(Assign::hintOf(c.pnStatus), status);
    QCOMPARE(c.pnStatus->toolTip(), status);
    QCOMPARE(f.w->windowTitle(), caption);
    QCOMPARE(frameText(f.w->windowHandle()->title()), caption);
    QVERIFY(c.pnSetting->isRolled());
    for (QWidget *e :
         {static_cast<QWidget *>(c.edtUDPPort), static_cast<QWidget *>(c.edtUDPRemoteIP),
          static_cast<QWidget *>(c.edtUDPRemotePort), static_cast<QWidget *>(c.rbServer),
          static_cast<QWidget *>(c.rbClient), static_cast<QWidget *>(c.edtRemoteIP),
          static_cast<QWidget *>(c.edtPort)})
        QVERIFY2(!e->isEnabled(), qPrintable(e->objectName()));

    // The binding group was saved with the bind.
    {
        StoredSettings file;
        QCOMPARE(file.value("0/Binding/TCPPort").toString(), QString::number(tcpPort));
        QCOMPARE(file.value("0/Binding/UDPPort").toString(), QString::number(udpPort));
        QCOMPARE(file.value("0/Binding/ServerChecked").toInt(), server ? 1 : 0);
    }

    // Both endpoints are really open.
    QVERIFY(!WindowRig::udpPortFree(udpPort));
    QTcpSocket other; // the far end of the TCP connection
    QTcpSocket *far = nullptr;
    if (server) {
        other.connectToHost(QHostAddress::LocalHost, tcpPort);
        QVERIFY(other.waitForConnected(5000));
        QTRY_COMPARE(c.lbTCPClient->count(), 1);
        far = &other;
    } else {
        QTRY_VERIFY(peer.hasPendingConnections());
        far = peer.nextPendingConnection();
        QTRY_COMPARE(f.tcpClient()->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(f.tcpClient()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    }

    f.clickActivate(); // unbind while connected

    QVERIFY(f.alerts.messages.isEmpty());
    verifyUnboundLook(c, server);
    QCOMPARE(c.pnStatus->text(), kUnboundStatus); // not the remote server's disconnect text
    QVERIFY(c.pnSetting->isRolled());             // only a bind changes the roll state
    QVERIFY(WindowRig::udpPortFree(udpPort));
    QTRY_COMPARE(far->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(c.lbTCPClient->count(), 0);
    if (server)
        QVERIFY(!listens(tcpPort));
}

void TestBinding::missingEditStopsTheBind_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("remoteIP");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");

    QTest::newRow("client, no remote address")
        << false << QString() << QStringLiteral("1") << QStringLiteral("请填写远程IP")
        << QStringLiteral("edtRemoteIP");
    QTest::newRow("client, neither")
        << false << QString() << QString() << QStringLiteral("请填写远程IP")
        << QStringLiteral("edtRemoteIP");
    QTest::newRow("client, no port") << false << QStringLiteral("127.0.0.1") << QString()
                                     << QStringLiteral("请填写端口号") << QStringLiteral("edtPort");
    QTest::newRow("server, no port") << true << QStringLiteral("127.0.0.1") << QString()
                                     << QStringLiteral("请填写端口号") << QStringLiteral("edtPort");
}

void TestBinding::missingEditStopsTheBind()
{
    QFETCH(bool, server);
    QFETCH(QString, remoteIP);
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    WindowRig f;
    f.setRole(server);
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    f.setEdits(remoteIP, port, QString::number(udpPort));
    f.c.btnSendData->setFocus();

    f.clickActivate();

    QCOMPARE(f.alerts.messages.size(), 1);
    QCOMPARE(f.alerts.messages.first().kind, QStringLiteral("information"));
    QCOMPARE(f.alerts.messages.first().text, message);
    QVERIFY(f.w->focusWidget());
    QCOMPARE(f.w->focusWidget()->objectName(), focused);
    QVERIFY(!f.bound());
    QCOMPARE(f.c.pnStatus->text(), kUnboundStatus);
    QVERIFY(WindowRig::udpPortFree(udpPort));
}

void TestBinding::emptyUdpPortBinds10000()
{
    if (!WindowRig::udpPortFree(10000))
        QSKIP("UDP port 10000 is held by another program");
    WindowRig f;
    f.setRole(true);
    const quint16 tcpPort = f.freeTcpPort();
    QVERIFY2(tcpPort, f.failure());
    f.setEdits(QStringLiteral("127.0.0.1"), QString::number(tcpPort), QString());

    f.clickActivate();

    QCOMPARE(f.c.edtUDPPort->text(), QStringLiteral("10000"));
    if (f.alerts.texts() == QStringList{QStringLiteral("10000号UDP端口无法打开，可能已经被占用")})
        QSKIP("UDP port 10000 was taken by another program meanwhile");
    QVERIFY(f.alerts.messages.isEmpty());
    QVERIFY(f.bound());
    QCOMPARE(f.udp()->localPort(), quint16(10000));
    QVERIFY(f.c.pnStatus->text().contains(QStringLiteral("(UDP端口)10000(")));
}

void TestBinding::failedOpen_data()
{
    // "<held>": a port that a socket of the test holds; "<free>": a free port.
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("tcpText");
    QTest::addColumn<QString>("udpText");
    QTest::addColumn<QString>("failing"); // whose message: "udp", "tcp" or "connect"

    const QString held = QStringLiteral("<held>");
    const QString free = QStringLiteral("<free>");
    QTest::newRow("udp port in use") << true << free << held << "udp";
    QTest::newRow("udp port in use, client role") << false << free << held << "udp";
    QTest::newRow("udp letters") << true << free << QStringLiteral("abc") << "udp";
    QTest::newRow("udp 65536 does not wrap to 0")
        << true << free << QStringLiteral("65536") << "udp";
    QTest::newRow("udp many digits")
        << true << free << QStringLiteral("99999999999999999999") << "udp";
    QTest::newRow("udp signed") << true << free << QStringLiteral("+80") << "udp";
    QTest::newRow("tcp port in use") << true << held << free << "tcp";
    QTest::newRow("tcp letters") << true << QStringLiteral("x1") << free << "tcp";
    QTest::newRow("tcp 65536 does not wrap to 0")
        << true << QStringLiteral("65536") << free << "tcp";
    QTest::newRow("tcp 65537 does not wrap to 1, client role")
        << false << QStringLiteral("65537") << free << "connect";
    QTest::newRow("tcp letters, client role")
        << false << QStringLiteral("abc") << free << "connect";
}

void TestBinding::failedOpen()
{
    QFETCH(bool, server);
    QFETCH(QString, tcpText);
    QFETCH(QString, udpText);
    QFETCH(QString, failing);

    QTcpServer heldTcp;
    QUdpSocket heldUdp;
    QVERIFY(heldTcp.listen(QHostAddress::AnyIPv4, 0));
    QVERIFY(heldUdp.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    auto resolve = [&](QString &text, quint16 heldPort, quint16 freePort) {
        if (text == QLatin1String("<held>"))
            text = QString::number(heldPort);
        else if (text == QLatin1String("<free>"))
            text = QString::number(freePort);
    };
    WindowRig f;
    const quint16 freeTcp = f.freeTcpPort(), freeUdp = f.freeUdpPort();
    QVERIFY2(freeTcp && freeUdp, f.failure());
    resolve(tcpText, heldTcp.serverPort(), freeTcp);
    resolve(udpText, heldUdp.localPort(), freeUdp);

    f.setRole(server);
    f.setEdits(QStringLiteral("127.0.0.1"), tcpText, udpText);

    f.clickActivate();

    // Every one of these failures is known before the click returns.
    const QString expected = failing == QLatin1String("udp")
                                 ? udpText + QStringLiteral("号UDP端口无法打开，可能已经被占用")
                             : failing == QLatin1String("tcp")
                                 ? tcpText + QStringLiteral("端口已经被占用")
                                 : Binding::kCannotConnect;
    QCOMPARE(f.alerts.messages.size(), 1);
    QCOMPARE(f.alerts.messages.first().kind, QStringLiteral("warning"));
    QCOMPARE(f.alerts.messages.first().text, expected);
    verifyUnboundLook(f.c, server);
    QCOMPARE(f.c.pnStatus->text(), kUnboundStatus);
    QCOMPARE(f.udp()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!f.w->endpoints().TCPServer->isListening());
    QCOMPARE(f.tcpClient()->state(), QAbstractSocket::UnconnectedState);
    bool numeric = false;
    const int udpPort = udpText.toInt(&numeric);
    if (numeric && failing != QLatin1String("udp"))
        QVERIFY(WindowRig::udpPortFree(quint16(udpPort))); // opened, then closed again

    // The settings were saved before the failure.
    StoredSettings file;
    QCOMPARE(file.value("0/Binding/TCPPort").toString(), tcpText);
    QCOMPARE(file.value("0/Binding/UDPPort").toString(), udpText);

    // Nothing arrives later either.
    QTest::qWait(0);
    QCOMPARE(f.alerts.messages.size(), 1);
}

void TestBinding::tcpPortZeroListensOnSystemPort()
{
    WindowRig f;
    f.setRole(true);
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    f.setEdits(QStringLiteral("127.0.0.1"), QStringLiteral("0"), QString::number(udpPort));

    f.clickActivate();

    QVERIFY(f.bound());
    QVERIFY(f.c.pnStatus->text().startsWith(QStringLiteral("(TCP端口)0<->")));
    const quint16 chosen = f.w->endpoints().TCPServer->serverPort();
    QVERIFY(chosen != 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, chosen);
    QVERIFY(client.waitForConnected(5000));
    QTRY_COMPARE(f.c.lbTCPClient->count(), 1);
}

void TestBinding::rebindOpensTheNewUdpPort()
{
    WindowRig f;
    f.setRole(true);
    const quint16 first = f.freeUdpPort();
    const quint16 tcpPort = f.freeTcpPort();
    QVERIFY2(first && tcpPort, f.failure());
    f.setEdits(QStringLiteral("127.0.0.1"), QString::number(tcpPort), QString::number(first));
    f.clickActivate();
    QVERIFY(f.bound());
    f.clickActivate();
    QVERIFY(!f.bound());

    const quint16 second = f.freeUdpPort();
    QVERIFY2(second, f.failure());
    QVERIFY(second != first);
    f.c.edtUDPPort->setText(QString::number(second));
    f.clickActivate();

    QVERIFY(f.bound());
    QVERIFY(f.alerts.messages.isEmpty());
    QVERIFY(WindowRig::udpPortFree(first));
    QCOMPARE(f.udp()->localPort(), second);
    // It receives on every local IPv4 address, loopback included.
    QUdpSocket sender;
    sender.writeDatagram("x", QHostAddress::LocalHost, second);
    QTRY_COMPARE(counter(f.c.lbUDPRX), 1);
}

void TestBinding::udpEndpointAllowsBroadcastWithLargeBuffer()
{
    WindowRig f;
    f.setRole(true);
    const quint16 tcpPort = f.freeTcpPort(), udpPort = f.freeUdpPort();
    QVERIFY2(tcpPort && udpPort, f.failure());
    f.setEdits(QStringLiteral("127.0.0.1"), QString::number(tcpPort), QString::number(udpPort));
    f.clickActivate();
    QVERIFY(f.bound());

    const qintptr fd = f.udp()->socketDescriptor();
    using SocketOptions::Option;
    QCOMPARE(SocketOptions::read(fd, Option::Broadcast), 1);
    QCOMPARE(SocketOptions::read(fd, Option::ReuseAddress), 0); // a held port must fail
    QUdpSocket plain;
    QVERIFY(plain.bind(QHostAddress::AnyIPv4, 0));
    QVERIFY(SocketOptions::read(fd, Option::ReceiveBuffer) >
            SocketOptions::read(plain.socketDescriptor(), Option::ReceiveBuffer));
}

void TestBinding::refusedConnectionShowsBoundFirst()
{
    WindowRig f;
    RecordingAlerts &alerts = f.alerts;
    TfrmMain *w = f.w.get();
    const MainControls &c = f.c;
    Assign::radio(c.rbClient, true);
    const quint16 udpPort = f.freeUdpPort();
    const quint16 tcpPort = f.freeTcpPort(); // nothing listens there
    QVERIFY2(udpPort && tcpPort, f.failure());
    c.edtRemoteIP->setText(QStringLiteral("127.0.0.1"));
    c.edtPort->setText(QString::number(tcpPort));
    c.edtUDPPort->setText(QString::number(udpPort));

    c.btnActivate->click();

#ifdef Q_OS_WIN
    // Winsock may know of the refusal before the connect call returns (under Wine it
    // does): a failed start, boxed without the bound state ever showing.
    const bool refusedAtOnce = !alerts.messages.isEmpty();
#else
    const bool refusedAtOnce = false;
#endif
    if (!refusedAtOnce) {
        QCOMPARE(c.btnActivate->text(), Captions::kBound); // bound while the attempt runs
        QVERIFY(alerts.messages.isEmpty());
    }

    QTRY_COMPARE(alerts.texts(), QStringList{Binding::kCannotConnect});
    QCOMPARE(alerts.messages.first().kind, QStringLiteral("warning"));
    // The box came first.
    QCOMPARE(alerts.captionsAtBox,
             QStringList{refusedAtOnce ? Captions::kUnbound : Captions::kBound});
    verifyUnboundLook(c, false);
    QCOMPARE(c.pnStatus->text(), kUnboundStatus);
    // The UDP endpoint is closed as well, once the error's report has returned.
    QTRY_COMPARE(w->endpoints().IdUDPServer->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(WindowRig::udpPortFree(udpPort));
    QCOMPARE(c.pnStatus->text(), kUnboundStatus); // a refusal is no disconnect

    // The next bind opens the port the edit holds now.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 newUdpPort = f.freeUdpPort();
    QVERIFY2(newUdpPort, f.failure());
    c.edtUDPPort->setText(QString::number(newUdpPort));
    c.edtPort->setText(QString::number(peer.serverPort()));
    c.btnActivate->click();
    QCOMPARE(c.btnActivate->text(), Captions::kBound);
    QCOMPARE(w->endpoints().IdUDPServer->localPort(), newUdpPort);
    QTRY_COMPARE(w->endpoints().TCPClient->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(alerts.messages.size(), 1);
}

void TestBinding::failedNameResolutionEndsTheConnection()
{
    const QString name = QStringLiteral("larkspan-no-such-host.invalid");
    WindowRig f;
    RecordingAlerts &alerts = f.alerts;
    TfrmMain *w = f.w.get();
    const MainControls &c = f.c;
    Assign::radio(c.rbClient, true);
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    c.edtRemoteIP->setText(name); // pasted: the key filter lets no letters through
    c.edtPort->setText(QStringLiteral("80"));
    c.edtUDPPort->setText(QString::number(udpPort));

    c.btnActivate->click();
    QCOMPARE(c.btnActivate->text(), Captions::kBound);

    QTRY_COMPARE_WITH_TIMEOUT(alerts.texts(), QStringList{Binding::kCannotConnect}, 30000);
    QCOMPARE(alerts.captionsAtBox, QStringList{Captions::kBound});
    // The end of the connection follows the error.
    QTRY_COMPARE(c.pnStatus->text(), Binding::kDisconnected);
    QCOMPARE(c.btnActivate->text(), Captions::kUnbound);
    QCOMPARE(w->endpoints().IdUDPServer->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(WindowRig::udpPortFree(udpPort));
    QCOMPARE(alerts.messages.size(), 1);
}

void TestBinding::remoteCloseUnbindsWithoutBox()
{
    WindowRig f;
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    f.setRole(false);
    f.setEdits(QStringLiteral("127.0.0.1"), QString::number(peer.serverPort()),
               QString::number(udpPort));
    QVERIFY2(f.bindAsEdited(), f.failure());
    QTRY_VERIFY(peer.hasPendingConnections());
    QTcpSocket *far = peer.nextPendingConnection();
    QTRY_COMPARE(f.tcpClient()->state(), QAbstractSocket::ConnectedState);

    far->disconnectFromHost();

    QTRY_COMPARE(f.c.pnStatus->text(), Binding::kDisconnected);
    QVERIFY(f.alerts.messages.isEmpty());
    QCOMPARE(f.c.btnActivate->text(), Captions::kUnbound);
    QCOMPARE(Assign::hintOf(f.c.pnStatus), kUnboundStatus);
    QVERIFY(WindowRig::udpPortFree(udpPort));
}

void TestBinding::failedSendShowsBoxThenDisconnects()
{
    WindowRig f;
    RecordingAlerts &alerts = f.alerts;
    const MainControls &c = f.c;
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    Assign::radio(c.rbClient, true);
    c.edtRemoteIP->setText(QStringLiteral("127.0.0.1"));
    c.edtPort->setText(QString::number(peer.serverPort()));
    c.edtUDPPort->setText(QString::number(udpPort));
    QVERIFY2(f.bindAsEdited(), f.failure());
    QTRY_VERIFY(peer.hasPendingConnections());
    QTcpSocket *far = peer.nextPendingConnection();
    QTcpSocket *client = f.tcpClient();
    QTRY_COMPARE(client->state(), QAbstractSocket::ConnectedState);

    // The far end resets the connection; the write that follows cannot go out.
    QVERIFY(SocketOptions::resetOnClose(far->socketDescriptor()));
    far->abort();
    client->write("payload");

    QTRY_COMPARE(alerts.texts(), QStringList{Binding::kCannotConnect});
    QCOMPARE(alerts.captionsAtBox, QStringList{Captions::kBound});
    QTRY_COMPARE(c.pnStatus->text(), Binding::kDisconnected);
    QCOMPARE(c.btnActivate->text(), Captions::kUnbound);
    QCOMPARE(client->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(WindowRig::udpPortFree(udpPort));
    QCOMPARE(alerts.messages.size(), 1);
}

void TestBinding::unbindWhilePendingMakesNoConnection_data()
{
    QTest::addColumn<QString>("remote");
    QTest::newRow("address, connecting") << QStringLiteral("127.0.0.1");
    QTest::newRow("host name, looking up") << QStringLiteral("localhost");
}

void TestBinding::unbindWhilePendingMakesNoConnection()
{
    QFETCH(QString, remote);
    WindowRig f;
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::AnyIPv4, 0));
    f.setRole(false);
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    f.setEdits(remote, QString::number(peer.serverPort()), QString::number(udpPort));
    QSignalSpy connected(f.tcpClient(), &QTcpSocket::connected);

    QVERIFY2(f.bindAsEdited(), f.failure());
    const QAbstractSocket::SocketState pending = f.tcpClient()->state();
    QVERIFY2(pending == QAbstractSocket::HostLookupState ||
                 pending == QAbstractSocket::ConnectingState,
             "the attempt completed before the test could give it up");
    f.clickActivate();

    QCOMPARE(f.c.pnStatus->text(), kUnboundStatus);
    QCOMPARE(f.tcpClient()->state(), QAbstractSocket::UnconnectedState);

    // A marker connection made afterwards arrives after anything the attempt could
    // still have produced; whatever reached the listener before it must be gone.
    QTcpSocket marker;
    marker.connectToHost(QHostAddress::LocalHost, peer.serverPort());
    QVERIFY(marker.waitForConnected(5000));
    QList<QTcpSocket *> others;
    bool markerArrived = false;
    auto drain = [&] {
        while (QTcpSocket *s = peer.nextPendingConnection()) {
            if (s->peerPort() == marker.localPort())
                markerArrived = true;
            else
                others << s;
        }
        return markerArrived;
    };
    QTRY_VERIFY(drain());
    for (QTcpSocket *s : others)
        QTRY_COMPARE(s->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(f.tcpClient()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(f.alerts.messages.isEmpty());
    QCOMPARE(f.c.pnStatus->text(), kUnboundStatus);
}

void TestBinding::neitherRoleTakesTheClientPath()
{
    WindowRig f;
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 udpPort = f.freeUdpPort();
    QVERIFY2(udpPort, f.failure());
    f.setEdits(QStringLiteral("127.0.0.1"), QString::number(peer.serverPort()),
               QString::number(udpPort));
    Assign::radio(f.c.rbServer, false);
    Assign::radio(f.c.rbClient, false);
    f.c.edtRemoteIP->setEnabled(true);

    f.clickActivate();

    QVERIFY(f.bound());
    QTRY_VERIFY(peer.hasPendingConnections()); // the TCP client connected
    QCOMPARE(f.c.pnSetting->title(), kUnboundTitle);
    QCOMPARE(f.c.pnStatus->text(), kUnboundStatus);
    QCOMPARE(f.w->windowTitle(), Captions::kCaption);
    QVERIFY(!f.w->endpoints().TCPServer->isListening());

    QTcpSocket *far = peer.nextPendingConnection();
    f.clickActivate();
    QVERIFY(!f.bound());
    QCOMPARE(f.c.pnStatus->text(), kUnboundStatus);
    QTRY_COMPARE(far->state(), QAbstractSocket::UnconnectedState);
    // With neither role set, ShowUnboundState leaves the address edit as the bound state left it.
    QVERIFY(!f.c.edtRemoteIP->isEnabled());
}

void TestBinding::keyFiltersDropOtherCharacters_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");  // after "7a.9", Left, "3- "
    QTest::addColumn<QString>("erased"); // after Backspace as well
    QTest::newRow("edtPort") << "edtPort"
                             << "739"
                             << "79";
    QTest::newRow("edtUDPPort") << "edtUDPPort"
                                << "739"
                                << "79";
    QTest::newRow("edtUDPRemotePort") << "edtUDPRemotePort"
                                      << "739"
                                      << "79";
    QTest::newRow("edtRemoteIP") << "edtRemoteIP"
                                 << "7.39"
                                 << "7.9";
    QTest::newRow("edtUDPRemoteIP") << "edtUDPRemoteIP"
                                    << "7.39"
                                    << "7.9";
}

void TestBinding::keyFiltersDropOtherCharacters()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, erased);
    WindowRig f;
    f.setRole(false); // every edit enabled
    auto *e = f.w->findChild<QLineEdit *>(edit);
    QVERIFY(e);
    e->clear();
    e->setFocus();

    QTest::keyClicks(e, QStringLiteral("7a.9"));
    QTest::keyClick(e, Qt::Key_Left); // keys that type nothing still work
    QTest::keyClicks(e, QStringLiteral("3- "));
    QCOMPARE(e->text(), typed);
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), erased);

    // Ctrl+V types character 22, which is dropped as well.
    QGuiApplication::clipboard()->setText(QStringLiteral("55"));
    if (QGuiApplication::clipboard()->text() == QLatin1String("55")) {
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), erased);
    }

    // Text that arrives otherwise is not filtered.
    e->setText(QStringLiteral("abc"));
    QCOMPARE(e->text(), QStringLiteral("abc"));
}

LARKSPAN_WIDGET_TEST_MAIN(TestBinding)
#include "tst_binding.moc"
