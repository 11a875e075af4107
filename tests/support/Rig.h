#pragma once

#include "controls/CounterLabel.h"
#include "controls/MainControls.h"
#include "support/TestEnv.h"
#include "ui/unitMain.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

// A window with real loopback peers: TCP clients of its server role, a TCP
// server for its client role, a UDP destination peer and a UDP source peer.
class Rig {
public:
    Rig();

    // Binds the window's endpoints with the bind button: in the server role on ports
    // the system picks, in the client role to the given server (by default ours).
    void bind(const QString &remoteHost = QStringLiteral("127.0.0.1"), int remotePort = -1);
    // A client of the window's server role; returns the client's own socket.
    QTcpSocket *addClient();
    // The window bound as a client of the server here; returns the server's side.
    QTcpSocket *connectAsClient();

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

    RecordingAlerts alerts;
    TestEnv env;
    std::unique_ptr<TfrmMain> window;
    const MainControls &c;
    QTcpServer server;
    QUdpSocket udpPeer;   // the UDP destination
    QUdpSocket udpSource; // sends to the window's UDP port
};

int counter(const CounterLabel *label);
