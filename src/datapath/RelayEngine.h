#pragma once

#include "net/Endpoints.h"
#include "ui/MainControls.h"

#include <QObject>

class Alerts;
class ClientTable;
class QSocketNotifier;
class QTcpSocket;
class ReceivePane;
class SendEngine;

// Everything that arrives: shown, counted, then forwarded to the other side.
class RelayEngine : public QObject {
    Q_OBJECT
public:
    // The largest datagram the UDP side accepts, and the largest TCP chunk.
    static constexpr int kMaxArrival = 8192;

    RelayEngine(const MainControls &c, const Endpoints &endpoints, ClientTable &clients,
                SendEngine &send, Alerts &alerts, QObject *parent = nullptr);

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

    const MainControls &m_c;
    const Endpoints &m_endpoints;
    ClientTable &m_clients;
    SendEngine &m_send;
    Alerts &m_alerts;
    void watchUdpEndpoint();
    void flushTcp();

    QSocketNotifier *m_udpNotifier = nullptr;
    qintptr m_udpFd = -1;
};
