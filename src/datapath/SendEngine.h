#pragma once

#include "net/Endpoints.h"
#include "ui/MainControls.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

class Alerts;
class ClientTable;
struct ClientRecord;
class UdpSender;

// Sends prepared data to the TCP side, the UDP side or both by the send option.
class SendEngine : public QObject {
    Q_OBJECT
public:
    // What a caller decides for its own sends.
    struct Caller {
        std::function<void()> stop; // switched off before each refusal or failure message
        bool serverTcpFailureEnds = false;
        bool clientTcpFailureEnds = false;
    };

    SendEngine(const MainControls &c, const Endpoints &endpoints, ClientTable &clients,
               UdpSender &udp, Alerts &alerts, QObject *parent = nullptr);

    void btnSendDataClick();
    void btnClearSendClick();
    void mmReceiveKeyPress(char key);
    void mmReceiveUDPKeyPress(char key);

    // nullopt: hex mode and the text is not hex text.
    static std::optional<QByteArray> BuildPayload(const QString &text, bool hex);
    void SendPayload(const QByteArray &payload, const Caller &caller);

    // Checks the binding; tells the user and runs the stop action when unbound.
    bool checkBound(const Caller &caller);
    // The send area's text as the user sees it, lines joined by CR LF.
    QString sendAreaText() const;

    // The UDP part: one datagram to the destination; counts it when sent.
    bool sendUdp(const QByteArray &payload);
    // Writes to every client in use, or to the selected one (the first entry is
    // selected when none is); counts each write. False when a write failed.
    bool writeToClients(const QByteArray &payload, bool all);
    // The selected entry of lbTCPClient, the first one selected when none is;
    // empty when the list is.
    QString selectedClient();
    // The client role's write; false when the connection refused it outright.
    bool writeToServer(const QByteArray &payload);

private:
    enum class Tcp { Sent, NoClients, Failed };
    Tcp sendTcpServer(const QByteArray &payload);
    bool writeTo(ClientRecord &client, const QByteArray &payload);
    void fail(const Caller &caller, const QString &message);

    const MainControls &m_c;
    const Endpoints &m_endpoints;
    ClientTable &m_clients;
    UdpSender &m_udp;
    Alerts &m_alerts;
};
