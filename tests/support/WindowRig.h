#pragma once

#include "controls/MainControls.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <functional>
#include <memory>

class ClientTable;
class CounterLabel;
class TfrmMain;

// A started window with its own settings and runtime folder and recorded message
// boxes; on request, real loopback peers: a TCP server for its client role, a UDP
// destination peer and a UDP source peer, and TCP clients of its server role.
//
// A step that can fail (a bind, a listen, a connection) returns false, nullptr or 0
// and leaves the reason in failure(); tests check it where they take the step:
//     QVERIFY2(rig.bind(), rig.failure());
class WindowRig {
public:
    WindowRig();
    // Runs `beforeStart` in the rig's own folders before the window starts, e.g. to
    // leave a settings file there for the start-up load.
    explicit WindowRig(const std::function<void(const TestEnv &)> &beforeStart);
    ~WindowRig();
    WindowRig(const WindowRig &) = delete;
    WindowRig &operator=(const WindowRig &) = delete;

    // Why the last step that failed failed: the socket's error or the boxes shown.
    const char *failure() const { return m_failure.constData(); }

    // Ports that were free a moment ago, chosen by the system; 0 if none could be had.
    [[nodiscard]] quint16 freeTcpPort();
    [[nodiscard]] quint16 freeUdpPort();
    // True when no socket holds the UDP port (a probe can bind it exclusively).
    static bool udpPortFree(quint16 port);

    // Opens the peers on loopback and aims the window's UDP destination edits at
    // udpPeer. Without it the peers stay closed and the edits keep their settings.
    [[nodiscard]] bool startPeers();

    // The binding panel as a user sets it; nothing is checked.
    void setEdits(const QString &remoteIP, const QString &port, const QString &udpPort,
                  const QString &udpRemoteIP = QStringLiteral("192.168.0.1"),
                  const QString &udpRemotePort = QStringLiteral("10001"));
    void setRole(bool server);
    void clickActivate();
    bool bound() const;

    // Clicks the bind button with the edits as they are; false unless the window
    // shows itself bound.
    [[nodiscard]] bool bindAsEdited();
    // Binds on a free UDP port: in the server role on `port` (by default "0", a port
    // the system picks), in the client role to remoteHost:port (by default `server`).
    [[nodiscard]] bool bind(const QString &remoteHost = QStringLiteral("127.0.0.1"), int port = -1);
    // Peers open, bound in the server role, the send option set.
    [[nodiscard]] bool readyToSend(int option);

    // A client of the window's server role once the window lists it; the caller owns
    // it (connectClient) or the window does (addClient).
    [[nodiscard]] std::unique_ptr<QTcpSocket> connectClient();
    [[nodiscard]] QTcpSocket *addClient();
    // Binds the window anew in the client role, to `server`; returns the server's side
    // of the connection once both sides see it.
    [[nodiscard]] QTcpSocket *connectAsClient();

    // The window's server role: its client table, the record of a client (by the
    // client's own socket; -1 if none), the entry of it, the listed entries.
    ClientTable &table();
    int recordOf(const QTcpSocket &client);
    QString entryOf(const QTcpSocket &client);
    QStringList entries() const;
    // Makes the entry with this text the current one, if listed.
    void select(const QString &text);

    // The window's own sockets.
    QTcpServer *tcpServer() const;
    QTcpSocket *tcpClient() const;
    QUdpSocket *udp() const;

    // The next datagram at the destination peer, or "<none>".
    QByteArray datagram();
    // A datagram from the source peer to the window's UDP port.
    void sendDatagram(const QByteArray &data);
    // Text into the send area, sent with the send button.
    void send(const QString &text, int option, bool hex = false);

    // Waits (running the event loop: the window writes from it) for `bytes` bytes.
    static QByteArray received(QTcpSocket *peer, int bytes);
    // True when nothing more arrives within a short while.
    static bool quiet(QAbstractSocket *peer);

    TestEnv env;
    RecordingAlerts alerts;
    std::unique_ptr<TfrmMain> w;
    const MainControls &c;
    QTcpServer server;    // the remote server of the client role
    QUdpSocket udpPeer;   // the UDP destination
    QUdpSocket udpSource; // sends to the window's UDP port

private:
    bool fail(const QString &why);

    QByteArray m_failure;
};

int counter(const CounterLabel *label);

// What a window system's frame shows for a title pushed to the platform window:
// Qt's platform windows add " — " and the application's display name to a title
// that does not end with it (the offscreen platform shows titles as they are).
QString frameText(const QString &title);
