#pragma once

#include "net/Endpoints.h"
#include "net/Traffic.h"

#include <QAbstractSocket>
#include <QObject>
#include <functional>
#include <optional>

class Alerts;
class BindingOptions;
class BindingView;
class ClientList;
class ClientTable;
class ServerClients;
class UdpListener;

// The session: binding and unbinding the endpoints in the role chosen, and the
// events of the client role's connection.
//
// The binding state is the bridge's, kept where the view is told of it; this class
// keeps no copy of it. Its only own state is about the client connection's
// events: whether the program itself is closing the connection (Qt's disconnected
// signal is then ignored and the caller runs the handling itself), whether a start
// is under way (an error reported inside connectToHost is a failed start), and the
// remainder of an error's handling that runs once the error's report has returned.
class Binding : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        BindingOptions *options = nullptr;
        BindingView *view = nullptr;
        ClientTable *table = nullptr;
        ClientList *list = nullptr;
        ServerClients *clients = nullptr;
        UdpListener *udp = nullptr;
        Alerts *alerts = nullptr;
        // Told when the client role's connection opens and ends; may be none.
        Traffic *traffic = nullptr;
    };

    Binding(const Collaborators &with, const Endpoints &endpoints, QObject *parent = nullptr);

    // Opens the UDP listener and the TCP end of the role; on failure tells why and
    // shows the unbound state.
    void bind();
    void unbind();
    // The server role's clients forgotten: the list and the table emptied.
    void emptyClients();

    // TCPClient's connected, disconnected and errorOccurred signals.
    void TCPClientConnect();
    void TCPClientDisconnect();
    void TCPClientError(QAbstractSocket::SocketError error);
    // The server has stopped taking what is written: the connection fails as on a
    // socket error, once however many writes find it so.
    void TCPClientStalled();

    // The client role's connection while it is open.
    std::optional<Connection> clientConnection() const { return m_clientPath; }

    static const QString kCannotConnect;
    static const QString kDisconnected;

private:
    // Ends the client connection or attempt without running TCPClientDisconnect;
    // true when an established connection ended.
    bool closeClient(Lifecycle ending = Lifecycle::LocalClosed);
    void finishClientError();
    // The box, then `after`: at once where nothing waits for the box, else once it is
    // closed; the bridge goes on meanwhile.
    void warnThen(const QString &text, std::function<void()> after);
    // Tells the end of the client role's connection, once.
    void endClient(Lifecycle ending);

    const Collaborators m_p;
    const Endpoints &m_endpoints;

    bool m_closingClient = false;
    bool m_starting = false;
    bool m_startFailed = false;
    bool m_errorPending = false;
    // The client error's box is open; a disconnect meanwhile is handled after it.
    bool m_errorBoxOpen = false;
    bool m_disconnectAfterBox = false;
    QAbstractSocket::SocketError m_pendingError = QAbstractSocket::UnknownSocketError;
    // Qt forgets a closed socket's ends; its end is told by the ends it had.
    std::optional<Connection> m_clientPath;
};
