#pragma once

#include "net/Endpoints.h"

#include <QObject>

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

    RelayEngine(const Controls &c, const Endpoints &endpoints, ClientTable &clients, Outlet &outlet,
                Alerts &alerts, QObject *parent = nullptr);

    void TCPServerClientRead(QTcpSocket *client);
    void TCPClientRead();
    ~RelayEngine() override;

    void IdUDPServerUDPRead();

private:
    void display(ReceivePane *pane, const QByteArray &chunk, bool normaliseLineBreaks);
    void serverChunk(QTcpSocket *client, const QByteArray &chunk);
    void clientChunk(const QByteArray &chunk);
    void datagram(const QByteArray &data);
    void forwardToUdp(const QByteArray &chunk);

    void watchUdpEndpoint();
    void flushTcp();

    const Controls m_c;
    const Endpoints &m_endpoints;
    ClientTable &m_clients;
    Outlet &m_outlet;
    Alerts &m_alerts;

    QSocketNotifier *m_udpNotifier = nullptr;
    qintptr m_udpFd = -1;
};
