#pragma once

#include "net/Endpoints.h"
#include "net/Traffic.h"
#include "platform/SocketCalls.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <array>
#include <optional>

class ClientList;
class ClientTable;
class Alerts;
class ForwardOptions;
class Outlet;
class QTcpSocket;
class QTimer;
class UdpListener;

// Everything that arrives is told once (shown, counted, captured) and forwarded to the
// other side. A datagram is told, then written to the TCP side. TCP arrivals bound for
// the UDP side leave first, a batch in one call, and each is told once its datagram
// has left (or failed), so that a failure's box still follows its own arrival.
//
// A box never holds the engine: the handler that showed it waits (that connection's
// reading, or the UDP listener's) until it is closed, and everything else goes on.
class RelayEngine : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        ForwardOptions *options = nullptr;
        ClientTable *table = nullptr;
        ClientList *list = nullptr;
        Outlet *outlet = nullptr;
        UdpListener *udp = nullptr;
        Traffic *traffic = nullptr;
        Alerts *alerts = nullptr;
    };

    // The largest datagram the UDP side accepts, and the largest TCP chunk.
    static constexpr int kMaxArrival = 8192;
    // Arrivals taken, or datagrams sent, in one system call where the platform allows.
    static constexpr int kBatch = 64;

    RelayEngine(const Collaborators &with, const Endpoints &endpoints, QObject *parent = nullptr);

    void TCPServerClientRead(QTcpSocket *client);
    void TCPClientRead();
    void IdUDPServerUDPRead();
    // A sink that was behind has caught up: arrivals held back for it go on.
    void sinkCaughtUp();

private:
    // Arrivals taken from a connection but not yet handled when its box came; they
    // come first on its next read, as Qt's buffer would give them. The connection is
    // not read while its box is open.
    struct Held {
        QList<QByteArray> chunks;
        bool waitsForBox = false;
        QMetaObject::Connection closed, gone;
    };

    void readTcp(QTcpSocket *socket, Role role);
    // A sink is behind: the connection's arrivals stay in it until the sink catches up.
    void waitForRoom(QTcpSocket *socket, Role role);
    void startLookingForRoom();
    void lookForRoom();
    bool forwardsToUdp(QTcpSocket *socket, Role role);
    qint64 takeArrival(QTcpSocket *socket, char *into, qint64 &waiting);
    void tcpArrival(QByteArrayView chunk, const Connection &path);
    // None when every arrival left; else the box came and this many wait for the
    // next read (once the box is closed, if the connection waits for it).
    std::optional<int> forwardBatch(QTcpSocket *socket, Role role, const Connection &path,
                                    const QByteArrayView *batch, int count);
    Held &hold(QTcpSocket *socket, const QByteArrayView *chunks, int count);
    void release(const QTcpSocket *socket);
    bool waitsForBox(const QTcpSocket *socket) const;
    // The datagrams taken and not yet handled; false when one's box is open.
    bool handleTaken(quint64 session, int &handled);
    // False when its box is open: the listener waits for it.
    bool datagram(QByteArrayView data, const Connection &path);
    bool udpBox(const QString &text);
    // The record of the selected client, looked up once a read turn.
    std::optional<int> udpTarget();
    void flushTcp();

    const Collaborators m_p;
    const Endpoints &m_endpoints;

    // Reused for every read: TCP arrivals waiting to leave as one batch, and datagrams
    // taken in one call (one byte more each than the largest accepted).
    QByteArray m_tcpBuffer;
    QByteArray m_udpBuffer;
    std::array<SocketCalls::InDatagram, kBatch> m_udpIn;
    QHash<const QTcpSocket *, Held> m_held;
    QSet<const QTcpSocket *> m_resuming; // a read turn is scheduled for these
    // Their arrivals wait for a sink that is behind; nothing of theirs has been lost.
    // Qt keeps its one held byte and so stops announcing them: the sink's wake-up
    // reads them on, or the timer once the sink's time to be behind has run out. The
    // same for the UDP listener, whose buffer the timer watches meanwhile.
    QList<std::pair<QPointer<QTcpSocket>, Role>> m_waitingForRoom;
    bool m_udpWaitsForRoom = false; // the listener's announcements are off meanwhile
    QTimer *m_roomCheck;
    // After a datagram failed, arrivals go one at a time until one leaves again, so
    // that nothing is read ahead of the boxes a bad destination brings.
    bool m_udpFailing = false;
    // Datagrams taken in one call and not yet handled when a box came: the rest of
    // the batch follows once it is closed, if the listener's session is still the one.
    int m_udpNext = 0;
    int m_udpTaken = 0;
    quint64 m_udpTakenIn = 0;
    // The session whose reading waits for a box.
    std::optional<quint64> m_udpWaitsForBox;
    // The record of the selected client, looked up once a read turn (a box ends the
    // turn: the selection and the clients may change while it is open).
    bool m_udpTargetKnown = false;
    std::optional<int> m_udpTarget;
};
