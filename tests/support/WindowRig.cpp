/*
 * Drives a started window against real loopback sockets and keeps the reason when a step fails.
 * The usual path is startPeers(), then bind(), then clients and data; bind() picks its ports by
 * the role selected at that moment, so the role has to be set first. Input goes in through the
 * window's widgets, and results are read from its list, client table and sockets or from the
 * peers. Waits run the event loop, because the window does its work in the test's own thread.
 */
#include "support/WindowRig.h"

#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "net/ClientTable.h"
#include "support/core/Peers.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

WindowRig::WindowRig() : WindowRig(nullptr)
{
}

// The lambda runs while w is being initialised. env and alerts are declared before w and so exist
// already, which lets beforeStart write into the folders before the window starts. An empty
// function is skipped.
WindowRig::WindowRig(const std::function<void(const TestEnv &)> &beforeStart)
    : w([&] {
          if (beforeStart)
              beforeStart(env);
          return startWindow(alerts);
      }()),
      c(w->controls())
{
    // The button exists only now, so boxes shown during start-up have no caption recorded. After
    // one such box and one later box, messages holds two items and captionsAtBox one.
    alerts.captionOf = c.btnActivate;
}

WindowRig::~WindowRig() = default;

// Returns false in every case, so a bool step can report and leave in one statement. A later
// success does not clear the text, so it has meaning only right after a failed step.
bool WindowRig::fail(const QString &why)
{
    m_failure = why.toUtf8();
    return false;
}

quint16 WindowRig::freeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) {
        fail(QStringLiteral("no free TCP port: ") + probe.errorString());
        // 0 can stand for failure because a bound socket never reports port 0.
        return 0;
    }
    return probe.serverPort();
}

quint16 WindowRig::freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress)) {
        fail(QStringLiteral("no free UDP port: ") + probe.errorString());
        return 0;
    }
    return probe.localPort();
}

bool WindowRig::udpPortFree(quint16 port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

bool WindowRig::readyToSend(int option)
{
    // The peers come first: they put the UDP destination into the edits that the bind click then
    // uses.
    if (!startPeers() || !bind())
        return false;
    c.rgSendOption->setItemIndex(option);
    return true;
}

bool WindowRig::startPeers()
{
    if (!udpPeer.bind(QHostAddress::LocalHost, 0))
        return fail(QStringLiteral("the UDP destination peer did not bind: ") +
                    udpPeer.errorString());
    if (!udpSource.bind(QHostAddress::LocalHost, 0))
        return fail(QStringLiteral("the UDP source peer did not bind: ") + udpSource.errorString());
    c.edtUDPRemoteIP->setText(QStringLiteral("127.0.0.1"));
    // The system chose the port, so it can be read only once the bind above has succeeded.
    c.edtUDPRemotePort->setText(QString::number(udpPeer.localPort()));
    if (!server.listen(QHostAddress::LocalHost, 0))
        return fail(QStringLiteral("the TCP server peer did not listen: ") + server.errorString());
    return true;
}

void WindowRig::setEdits(const QString &remoteIP, const QString &port, const QString &udpPort,
                         const QString &udpRemoteIP, const QString &udpRemotePort)
{
    c.edtRemoteIP->setText(remoteIP);
    c.edtPort->setText(port);
    c.edtUDPPort->setText(udpPort);
    c.edtUDPRemoteIP->setText(udpRemoteIP);
    c.edtUDPRemotePort->setText(udpRemotePort);
}

void WindowRig::setRole(bool server)
{
    Assign::radio(server ? c.rbServer : c.rbClient, true);
}

void WindowRig::clickActivate()
{
    c.btnActivate->click();
}

bool WindowRig::bound() const
{
    return c.btnActivate->text() == Captions::kBound;
}

bool WindowRig::bindAsEdited()
{
    // The same button also unbinds, so a click on a bound window would undo the binding.
    if (bound())
        return fail(QStringLiteral("the window was bound already"));
    clickActivate();
    if (!bound())
        return fail(QStringLiteral("the window did not bind (TCP port \"%1\", UDP port \"%2\"); "
                                   "boxes shown: %3")
                        .arg(c.edtPort->text(), c.edtUDPPort->text(),
                             alerts.texts().join(QStringLiteral(" | "))));
    return true;
}

bool WindowRig::bind(const QString &remoteHost, int port)
{
    // The probe inside is closed by the time this returns, so the window can take the port.
    const quint16 udpPort = freeUdpPort();
    if (!udpPort)
        return false;
    if (c.rbServer->isChecked())
        c.edtPort->setText(port >= 0 ? QString::number(port) : QStringLiteral("0"));
    else
        c.edtPort->setText(QString::number(port >= 0 ? port : server.serverPort()));
    c.edtRemoteIP->setText(remoteHost);
    c.edtUDPPort->setText(QString::number(udpPort));
    return bindAsEdited();
}

std::unique_ptr<QTcpSocket> WindowRig::connectClient()
{
    if (!tcpServer()->isListening()) {
        fail(QStringLiteral("the window does not listen for clients"));
        return nullptr;
    }
    // Counted before connecting; the wait below expects exactly one entry more, so no other client
    // may come or go meanwhile.
    const int before = c.lbTCPClient->count();
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, tcpServer()->serverPort());
    // This can succeed before the window has accepted the client, as the system completes the
    // handshake for a listening socket. Hence the second wait, for the list.
    if (!client->waitForConnected(5000)) {
        fail(QStringLiteral("a client did not connect: ") + client->errorString());
        return nullptr;
    }
    if (!QTest::qWaitFor([&] { return c.lbTCPClient->count() == before + 1; })) {
        fail(QStringLiteral("the window never listed its client"));
        return nullptr;
    }
    return client;
}

QTcpSocket *WindowRig::addClient()
{
    // Ownership passes from the unique_ptr to the window, which deletes the socket as its child. A
    // failed connection gives null here and is passed on.
    QTcpSocket *client = connectClient().release();
    if (client)
        client->setParent(w.get());
    return client;
}

QTcpSocket *WindowRig::connectAsClient()
{
    if (!server.isListening()) {
        fail(QStringLiteral("no server peer: startPeers() first"));
        return nullptr;
    }
    if (bound())
        clickActivate(); // the role changes only while unbound
    // Must come before bind(), which reads the role to choose between listening and connecting to
    // server.
    c.rbClient->click();
    if (!bind())
        return nullptr;
    if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); })) {
        fail(QStringLiteral("no connection from the window; boxes shown: ") +
             alerts.texts().join(QStringLiteral(" | ")));
        return nullptr;
    }
    // The socket belongs to server, so the caller must not delete it or use it after the rig is
    // gone.
    QTcpSocket *accepted = server.nextPendingConnection();
    // The two ends learn of the connection separately; the server's side may be ready while the
    // window's socket is still connecting.
    if (!QTest::qWaitFor(
            [this] { return tcpClient()->state() == QAbstractSocket::ConnectedState; })) {
        fail(QStringLiteral("the window never saw its connection: ") + tcpClient()->errorString());
        return nullptr;
    }
    return accepted;
}

ClientTable &WindowRig::table()
{
    return w->clients();
}

int WindowRig::recordOf(const QTcpSocket &client)
{
    for (int i = 0; i < ClientTable::kRecords; ++i) {
        const ClientRecord &r = table().record(i);
        // Both ends of a connection share the client's port: a client on local port 50123 is the
        // record whose peer port is 50123. Testing inUse first keeps unused records' connections
        // from being followed.
        if (r.inUse && r.connection->peerPort() == client.localPort())
            return i;
    }
    return -1;
}

QString WindowRig::entryOf(const QTcpSocket &client)
{
    const int i = recordOf(client);
    return i < 0 ? QString() : table().record(i).entryText();
}

QStringList WindowRig::entries() const
{
    QStringList out;
    for (int row = 0; row < c.lbTCPClient->count(); ++row)
        out << c.lbTCPClient->item(row)->text();
    return out;
}

void WindowRig::select(const QString &text)
{
    const auto found = c.lbTCPClient->findItems(text, Qt::MatchExactly);
    // Among equal texts the first row wins; without a match the current row stays as it was.
    if (!found.isEmpty())
        c.lbTCPClient->setCurrentItem(found.first());
}

QTcpServer *WindowRig::tcpServer() const
{
    return w->endpoints().TCPServer;
}

QTcpSocket *WindowRig::tcpClient() const
{
    return w->endpoints().TCPClient;
}

QUdpSocket *WindowRig::udp() const
{
    return w->endpoints().IdUDPServer;
}

QByteArray WindowRig::datagram()
{
    if (!QTest::qWaitFor([this] { return udpPeer.hasPendingDatagrams(); }))
        return "<none>";
    return udpPeer.receiveDatagram().data();
}

void WindowRig::sendDatagram(const QByteArray &data)
{
    // The window must be bound, as the target port is read from its live socket.
    udpSource.writeDatagram(data, QHostAddress::LocalHost, udp()->localPort());
}

void WindowRig::send(const QString &text, int option, bool hex)
{
    c.mmSendData->setPlainText(text);
    // Set on every call, so a hex send does not carry over to the next plain one.
    c.cbSendHex->setChecked(hex);
    c.rgSendOption->setItemIndex(option);
    c.btnSendData->click();
}

QByteArray WindowRig::received(QTcpSocket *peer, int bytes)
{
    return receivedFrom(peer, bytes);
}

bool WindowRig::quiet(QAbstractSocket *peer)
{
    QTest::qWait(50);
    // Null for a TCP socket, which leaves just the byte count to decide. Input that was already
    // waiting unread also counts as not quiet.
    auto *udp = qobject_cast<QUdpSocket *>(peer);
    return peer->bytesAvailable() == 0 && !(udp && udp->hasPendingDatagrams());
}

int counter(const CounterLabel *label)
{
    return int(label->value());
}

QString frameText(const QString &title)
{
    const QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty() || title.endsWith(name))
        return title;
    // With the display name "Demo", "Log" becomes "Log — Demo", while "Log Demo" was returned
    // unchanged above. The escaped bytes are the dash in UTF-8.
    return title + QString::fromUtf8(" \xe2\x80\x94 ") + name;
}
