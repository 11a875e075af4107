#pragma once

#include "net/Endpoints.h"
#include "platform/SocketCalls.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <array>

class Alerts;
class CheckGroup;
class ClientTable;
class CounterLabel;
class Outlet;
class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSocketNotifier;
class QTcpSocket;
class RadioGroup;
class ReceivePane;

// Everything that arrives: shown, counted, then forwarded to the other side.
class RelayEngine : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QRadioButton *rbServer = nullptr;
        QRadioButton *rbClient = nullptr;
        QListWidget *lbTCPClient = nullptr;
        RadioGroup *rgInboundTCP = nullptr;
        RadioGroup *rgInboundUDP = nullptr;
        CheckGroup *cgClientIO = nullptr;
        ReceivePane *mmReceive = nullptr;
        ReceivePane *mmReceiveUDP = nullptr;
        QPushButton *btnStopDisplay = nullptr;
        QCheckBox *cbAutoClear = nullptr;
        QCheckBox *cbHexDisplay = nullptr;
        CounterLabel *lbRX = nullptr;
        CounterLabel *lbUDPRX = nullptr;
    };

    // The largest datagram the UDP side accepts, and the largest TCP chunk.
    static constexpr int kMaxArrival = 8192;
    // Arrivals taken, or datagrams sent, in one system call where the platform allows.
    static constexpr int kBatch = 64;
    // Told when a receive pane has dropped its oldest half to stay within its limit.
    static const QString kPaneTrimmed;

    RelayEngine(const Controls &c, const Endpoints &endpoints, ClientTable &clients, Outlet &outlet,
                Alerts &alerts, QObject *parent = nullptr);

    void TCPServerClientRead(QTcpSocket *client);
    void TCPClientRead();
    ~RelayEngine() override;

    void IdUDPServerUDPRead();

private:
    // Arrivals taken from a connection but not yet handled when a box opened; they
    // come first on its next read, as Qt's buffer would give them.
    struct Held {
        QList<QByteArray> chunks;
        QMetaObject::Connection closed, gone;
    };

    void display(ReceivePane *pane, QByteArrayView chunk, bool normaliseLineBreaks);
    void readTcp(QTcpSocket *socket, Role role);
    bool forwardsToUdp(QTcpSocket *socket, Role role);
    qint64 takeArrival(QTcpSocket *socket, char *into, qint64 &waiting);
    void tcpArrival(QByteArrayView chunk, Role role);
    // -1 when every arrival left; else the box was shown and this many wait for the
    // next read.
    int forwardBatch(QTcpSocket *socket, Role role, const QByteArrayView *batch, int count);
    void hold(QTcpSocket *socket, const QByteArrayView *chunks, int count);
    void release(const QTcpSocket *socket);
    void datagram(QByteArrayView data);
    void warn(const QString &text);

    void watchUdpEndpoint();
    void flushTcp();

    const Controls m_c;
    const Endpoints &m_endpoints;
    ClientTable &m_clients;
    Outlet &m_outlet;
    Alerts &m_alerts;

    QSocketNotifier *m_udpNotifier = nullptr;
    qintptr m_udpFd = -1;

    // Reused for every read: TCP arrivals waiting to leave as one batch, and datagrams
    // taken in one call (one byte more each than the largest accepted).
    QByteArray m_tcpBuffer;
    QByteArray m_udpBuffer;
    std::array<SocketCalls::InDatagram, kBatch> m_udpIn;
    QHash<const QTcpSocket *, Held> m_held;
    QSet<const QTcpSocket *> m_resuming; // a read turn is scheduled for these
    // After a datagram failed, arrivals go one at a time until one leaves again, so
    // that nothing is read ahead of the boxes a bad destination brings.
    bool m_udpFailing = false;
    bool m_trimBoxOpen = false;
    // The record of the selected client, looked up once a read turn and again after
    // a box; kUnknown until then.
    static constexpr int kUnknown = -2;
    int m_udpTarget = kUnknown;
};
