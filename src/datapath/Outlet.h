#pragma once

#include "datapath/UdpSender.h"
#include "net/Endpoints.h"

#include <QByteArray>
#include <QString>

class ClientTable;
struct ClientRecord;
class CounterLabel;
class QLineEdit;
class QListWidget;

// The one way out for every sender: the send button, the keys typed into the
// panes, the relay, the list, the timers and file send. Each write that leaves
// is counted on its side's TX counter.
class Outlet {
public:
    struct Controls {
        QListWidget *lbTCPClient = nullptr;
        QLineEdit *edtUDPRemoteIP = nullptr;
        QLineEdit *edtUDPRemotePort = nullptr;
        CounterLabel *lbTX = nullptr;
        CounterLabel *lbUDPTX = nullptr;
    };

    static const QString kUdpFailed;

    Outlet(const Controls &c, const Endpoints &endpoints, ClientTable &clients);

    // Every client in use, in table order; false when a write failed (the walk
    // stops there).
    bool writeToAllClients(const QByteArray &payload);
    // The selected entry of lbTCPClient, after selectFirstClientIfNone(); true
    // when there is no entry or no record matches it.
    bool writeToSelectedClient(const QByteArray &payload);
    // The client role's connection; false when it refused the write outright.
    bool writeToServer(const QByteArray &payload);
    // One datagram to the UDP destination edits; false when it did not leave whole.
    bool sendUdp(const QByteArray &payload);

    // With clients listed and none selected, the first entry becomes selected and
    // stays so, visibly.
    void selectFirstClientIfNone();
    // The selected entry's text; empty when none is selected.
    QString selectedClient() const;

private:
    bool writeTo(ClientRecord &client, const QByteArray &payload);

    const Controls m_c;
    const Endpoints &m_endpoints;
    ClientTable &m_clients;
    UdpSender m_udp;
};
