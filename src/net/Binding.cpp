#include "net/Binding.h"

#include "bytes/PortText.h"
#include "net/ClientTable.h"
#include "net/Options.h"
#include "net/ServerClients.h"
#include "net/UdpListener.h"
#include "platform/Alerts.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

const QString Binding::kCannotConnect =
    QStringLiteral("无法连接到服务器，请检查远程IP和端口号设置是否正确");
const QString Binding::kDisconnected = QStringLiteral("已经与远程TCP服务器断开连接");

namespace {
constexpr quint16 kDefaultUdpPort = 10000;
constexpr int kListenBacklog = 5;
} // namespace

Binding::Binding(const Collaborators &with, const Endpoints &endpoints, QObject *parent)
    : QObject(parent), m_p(with), m_endpoints(endpoints)
{
}

void Binding::bind()
{
    BindingOptions &options = *m_p.options;
    BindingView &view = *m_p.view;
    // What an earlier client error left to do happens now, not inside this bind.
    finishClientError();

    if (options.udpPort().isEmpty())
        options.setUdpPort(QString::number(kDefaultUdpPort));
    if (!m_p.udp->isOpen()) {
        const std::optional<quint16> udpPort = parsePort(options.udpPort());
        if (!udpPort || !m_p.udp->open(options.listenAddress(), *udpPort)) {
            warnThen(options.udpPort() + QStringLiteral("号UDP端口无法打开，可能已经被占用"),
                     [this] { m_p.view->ShowUnboundState(); });
            return;
        }
    }

    const std::optional<quint16> tcpPort = parsePort(options.tcpPort());
    if (options.role() == Role::Server) {
        QTcpServer *server = m_endpoints.TCPServer;
        server->setListenBacklogSize(kListenBacklog);
        if (!tcpPort || !server->listen(options.listenAddress(), *tcpPort)) {
            warnThen(options.tcpPort() + QStringLiteral("端口已经被占用"), [this] {
                m_p.udp->close();
                m_p.view->ShowUnboundState();
            });
            return;
        }
    } else {
        closeClient(); // nothing should be left; a leftover attempt must not be reused
        if (tcpPort) {
            // An error that Qt reports inside connectToHost is a failed start, not a
            // failed attempt: the window never shows the bound state for it.
            m_starting = true;
            m_startFailed = false;
            m_endpoints.TCPClient->connectToHost(options.remoteHost(), *tcpPort);
            m_starting = false;
        }
        if (!tcpPort || m_startFailed) {
            closeClient();
            warnThen(kCannotConnect, [this] {
                m_p.udp->close();
                m_p.view->ShowUnboundState();
            });
            return;
        }
    }
    view.ShowBoundState();
}

void Binding::unbind()
{
    m_p.udp->close();
    if (m_p.options->role() == Role::Server) {
        m_p.clients->closeListener();
        emptyClients();
    } else if (closeClient()) {
        TCPClientDisconnect();
    }
    m_p.view->ShowUnboundState();
}

bool Binding::closeClient(Lifecycle ending)
{
    QTcpSocket *client = m_endpoints.TCPClient;
    const QAbstractSocket::SocketState state = client->state();
    const bool connected =
        state == QAbstractSocket::ConnectedState || state == QAbstractSocket::ClosingState;
    // A pending attempt is given up with no event; an established connection would
    // report disconnected from inside abort(), which the caller handles instead.
    m_closingClient = true;
    client->abort();
    m_closingClient = false;
    if (connected)
        endClient(ending);
    return connected;
}

void Binding::endClient(Lifecycle ending)
{
    if (!m_clientPath)
        return;
    const Connection path = *m_clientPath;
    m_clientPath.reset();
    if (m_p.traffic)
        m_p.traffic->tell(ending, path);
}

void Binding::TCPClientConnect()
{
    // Small writes go out at once instead of waiting for more.
    m_endpoints.TCPClient->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_clientPath = Traffic::connectionOf(m_endpoints.TCPClient);
    if (m_p.traffic)
        m_p.traffic->tell(Lifecycle::Connected, *m_clientPath);
}

void Binding::TCPClientDisconnect()
{
    if (m_closingClient)
        return; // the program is closing it; the caller decides what follows
    if (m_errorBoxOpen) {
        m_disconnectAfterBox = true; // comes after the error's handling, as it would
        return;
    }
    endClient(Lifecycle::PeerClosed);
    m_p.udp->close();
    m_p.view->ShowUnboundState();
    m_p.view->showDisconnected();
}

void Binding::TCPClientError(QAbstractSocket::SocketError error)
{
    if (m_closingClient)
        return;
    if (m_starting) {
        m_startFailed = true; // bind reports it as a failed start
        return;
    }
    // Qt reports the peer's orderly close as this error, and a send that failed on a
    // connection the peer has ended as this error too. Only the first is silent: with
    // data still waiting to go out it is the failed send.
    if (error == QAbstractSocket::RemoteHostClosedError &&
        m_endpoints.TCPClient->bytesToWrite() == 0)
        return; // disconnected follows and is handled there
    endClient(Lifecycle::Aborted);
    // Writes that find the connection stalled meanwhile find its failure handled.
    m_errorPending = true;
    m_pendingError = error;
    // The box comes first: data arriving while it is open is handled as if bound.
    m_errorBoxOpen = true;
    warnThen(kCannotConnect, [this] {
        m_errorBoxOpen = false;
        m_p.view->ShowUnboundState();
        // The rest waits until this report has returned: the error may have come from
        // a write inside the UDP read handler, and Qt's own code is still on the stack.
        QTimer::singleShot(0, this, &Binding::finishClientError);
        if (std::exchange(m_disconnectAfterBox, false))
            TCPClientDisconnect();
    });
}

void Binding::warnThen(const QString &text, std::function<void()> after)
{
    showThen(*m_p.alerts, Alerts::Kind::Warning, text, this, std::move(after));
}

void Binding::TCPClientStalled()
{
    // Writes that find the connection stalled again meanwhile find its failure
    // already being handled.
    if (m_errorPending)
        return;
    TCPClientError(QAbstractSocket::SocketResourceError);
}

void Binding::finishClientError()
{
    if (!m_errorPending)
        return;
    m_errorPending = false;
    // The connection does not outlive the window's unbound state, nor does the UDP
    // endpoint. A failed name resolution ends the attempt as the end of a connection.
    if (closeClient(Lifecycle::Aborted) || m_pendingError == QAbstractSocket::HostNotFoundError)
        TCPClientDisconnect();
    m_p.udp->close();
}

void Binding::emptyClients()
{
    m_p.list->clear();
    m_p.table->Empty();
}
