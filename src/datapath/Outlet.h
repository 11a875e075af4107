#pragma once

#include "datapath/UdpSender.h"
#include "net/Endpoints.h"

#include <QByteArrayView>
#include <QString>

class ClientTable;
struct ClientRecord;
class CounterLabel;
class QLineEdit;
class QListWidget;
class QTcpSocket;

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

    // The bytes of a TCP write, and the array that holds them when there is one: Qt
    // then queues a large write without copying it.
    struct Payload {
        Payload(const QByteArray &bytes) : view(bytes), whole(&bytes) {}
        Payload(QByteArrayView bytes) : view(bytes) {}
        QByteArrayView view;
        const QByteArray *whole = nullptr;
    };

    Outlet(const Controls &c, const Endpoints &endpoints, ClientTable &clients);

    // Every client in use, in table order; false when a write failed (the walk
    // stops there).
    bool writeToAllClients(Payload payload);
    // The selected entry of lbTCPClient, after selectFirstClientIfNone(); true
    // when there is no entry or no record matches it.
    bool writeToSelectedClient(Payload payload);
    // The record of the selected entry, after selectFirstClientIfNone(); -1 when there
    // is no entry or no record matches it. For a caller that writes many times while
    // the selection cannot change.
    int selectedRecord();
    // The record found by selectedRecord(), or nothing when it is -1; as
    // writeToSelectedClient().
    bool writeToRecord(int index, Payload payload);
    // The client role's connection; false when it refused the write outright.
    bool writeToServer(Payload payload);
    // One datagram to the UDP destination edits; false when it did not leave whole.
    bool sendUdp(QByteArrayView payload) { return sendUdp(&payload, 1) == 1; }
    // Datagrams in order to the UDP destination edits, in as few system calls as the
    // platform allows; stops at the first that does not leave whole and returns how
    // many did.
    int sendUdp(const QByteArrayView *payloads, int count);

    // With clients listed and none selected, the first entry becomes selected and
    // stays so, visibly.
    void selectFirstClientIfNone();
    // The selected entry's text; empty when none is selected.
    QString selectedClient() const;

private:
    bool writeTo(ClientRecord &client, Payload payload);
    static qint64 write(QTcpSocket *socket, Payload payload);

    const Controls m_c;
    const Endpoints &m_endpoints;
    ClientTable &m_clients;
    UdpSender m_udp;
};
