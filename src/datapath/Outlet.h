#pragma once

#include "datapath/UdpSender.h"
#include "net/Endpoints.h"
#include "net/Traffic.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

class ClientList;
class ClientTable;
struct ClientRecord;
class QTcpSocket;
class UdpDestination;

// The one way out for every sender: the send button, the keys typed into the
// panes, the relay, the list, the timers and file send. Each write that leaves
// is told as traffic, with the cause the sender gives.
class Outlet {
public:
    struct Collaborators {
        ClientTable *table = nullptr;
        ClientList *list = nullptr;
        UdpDestination *destination = nullptr;
        Traffic *traffic = nullptr;
    };

    static const QString kUdpFailed;
    // What a connection may hold unsent. A peer that stops reading would otherwise
    // make the window's memory grow by all that is sent to it; a write that finds this
    // much still queued finds the connection failed instead.
    static constexpr qint64 kMaxUnsent = qint64(64) << 20;

    // The bytes of a TCP write, and the array that holds them when there is one: Qt
    // then queues a large write without copying it.
    struct Payload {
        Payload(const QByteArray &bytes) : view(bytes), whole(&bytes) {}
        Payload(QByteArrayView bytes) : view(bytes) {}
        QByteArrayView view;
        const QByteArray *whole = nullptr;
    };

    Outlet(const Collaborators &with, const Endpoints &endpoints);

    // How a connection found holding kMaxUnsent fails: through its own error handling
    // (the default only aborts it). A server-role client must have left the client
    // table when this returns.
    void onStalled(std::function<void(QTcpSocket *)> fail) { m_stalled = std::move(fail); }

    // Every client in use, in table order; false when a write failed (the walk
    // stops there) or a client had stalled (it is failed and the walk goes on).
    bool writeToAllClients(Payload payload, Cause cause);
    // The selected entry of the client list, after selectFirstClientIfNone(); true
    // when there is no entry or no record matches it.
    bool writeToSelectedClient(Payload payload, Cause cause);
    // The record of the selected entry, after selectFirstClientIfNone(); none when there
    // is no entry or no record matches it. For a caller that writes many times while
    // the selection cannot change.
    std::optional<int> selectedRecord();
    // The record found by selectedRecord(), or nothing when there is none; as
    // writeToSelectedClient().
    bool writeToRecord(std::optional<int> index, Payload payload, Cause cause);
    // The client role's connection; false when it refused the write outright. A stalled
    // connection takes nothing and is not counted: its error handling reports it.
    bool writeToServer(Payload payload, Cause cause);
    // One datagram to the UDP destination; false when it did not leave whole.
    bool sendUdp(QByteArrayView payload, Cause cause) { return sendUdp(&payload, 1, cause) == 1; }
    // Datagrams in order to the UDP destination, in as few system calls as the
    // platform allows; stops at the first that does not leave whole and returns how
    // many did.
    int sendUdp(const QByteArrayView *payloads, int count, Cause cause);

    // With clients listed and none selected, the first entry becomes selected and
    // stays so, visibly.
    void selectFirstClientIfNone();
    // The selected entry's text; empty when none is selected.
    QString selectedClient() const;

private:
    enum class Written { Done, Failed, Stalled };
    Written writeTo(ClientRecord &client, Payload payload, Cause cause);
    // True when the connection holds kMaxUnsent unsent: it has been failed.
    bool stalled(QTcpSocket *socket);
    static qint64 write(QTcpSocket *socket, Payload payload);

    const Collaborators m_p;
    const Endpoints &m_endpoints;
    UdpSender m_udp;
    std::function<void(QTcpSocket *)> m_stalled;
};
