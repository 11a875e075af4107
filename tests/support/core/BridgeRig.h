#pragma once

#include "datapath/Bridge.h"
#include "net/ListedClients.h"
#include "net/PlainOptions.h"
#include "net/Traffic.h"
#include "net/TrafficCounters.h"
#include "platform/Alerts.h"
#include "support/core/HeldBoxes.h"
#include "support/core/Peers.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <memory>
#include <vector>

// Boxes recorded as their texts; with holdBoxes set, a box shown without waiting
// stays open until the test closes it (held).
class AlertTexts : public Alerts {
public:
    void warning(const QString &text) override { texts << text; }
    void information(const QString &text) override { texts << text; }
    void error(const QString &text) override { texts << text; }
    bool show(Kind kind, const QString &text, std::function<void()> closed) override;
    QStringList texts;

    bool holdBoxes = false;
    HeldBoxes held;
};

// Every event told, with a copy of its bytes.
class TrafficLog : public TrafficSink {
public:
    struct Entry {
        Direction direction;
        Side side;
        Cause cause;
        Connection connection;
        QByteArray bytes;
        qint64 time;
    };
    void traffic(const TrafficEvent &event) override;
    // The entries one way on one side, in the order told.
    QList<Entry> of(Direction direction, Side side) const;
    QList<Entry> entries;
};

// The bridge with plain options and no window, on loopback with real peers: TCP
// clients of its server role or a TCP server for its client role, a UDP peer it sends
// to and a UDP source that sends to it. `boxes`, when given, stands for the recorded
// texts.
//
// A step that can fail returns false or nullptr and leaves the reason in failure().
class BridgeRig {
public:
    explicit BridgeRig(Alerts *boxes = nullptr);
    ~BridgeRig();
    BridgeRig(const BridgeRig &) = delete;
    BridgeRig &operator=(const BridgeRig &) = delete;

    const char *failure() const { return m_failure.constData(); }

    // Opens the peers and binds in `role` on ports the system picks; the UDP
    // destination is udpPeer. The client role connects to `remote`.
    [[nodiscard]] bool bind(Role role);
    // A client of the server role, once the bridge lists it.
    [[nodiscard]] QTcpSocket *addClient();
    // The client role's connection as the remote server sees it.
    [[nodiscard]] QTcpSocket *serverSide();
    // The next datagram that reaches udpPeer; empty with failure() set if none comes.
    QByteArray datagram();
    // A datagram from udpSource to the bridge's listener.
    bool sendDatagram(const QByteArray &data);
    // Waits until the bridge has told this many arrivals on `side`.
    [[nodiscard]] bool arrivals(Side side, int count);

    quint16 tcpPort() const;
    quint16 udpPort() const;

    // The settings the bridge is sent at bind(), and by apply() at any time.
    BridgeSettings settings;
    void apply() { bridge->setSettings(settings); }
    PlainBindingView view;
    AlertTexts alerts;
    TrafficLog log;
    std::unique_ptr<Bridge> bridge;
    // The bridge's client list.
    ListedClients &list;

    QTcpServer remote;
    QUdpSocket udpPeer;
    QUdpSocket udpSource;
    std::vector<std::unique_ptr<QTcpSocket>> clients;

private:
    bool fail(const char *what, const QString &why);
    QByteArray m_failure;
    QTcpSocket *m_serverSide = nullptr;
};
