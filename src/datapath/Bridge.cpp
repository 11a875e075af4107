#include "datapath/Bridge.h"

#include "datapath/Outlet.h"
#include "datapath/RelayEngine.h"
#include "net/Binding.h"
#include "net/ClientTable.h"
#include "net/ListedClients.h"
#include "net/ServerClients.h"
#include "net/Traffic.h"
#include "net/TrafficCounters.h"
#include "net/UdpListener.h"
#include "platform/Alerts.h"

#include "net/PlainOptions.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

// The settings as the core reads them. A UDP port filled in is the bridge's to tell.
class Bridge::HeldSettings : public PlainOptions {
public:
    explicit HeldSettings(Bridge &bridge) : m_bridge(bridge) {}
    void setUdpPort(const QString &text) override
    {
        PlainOptions::setUdpPort(text);
        emit m_bridge.udpPortFilled(text);
    }

private:
    Bridge &m_bridge;
};

// The host's view of the binding state, and the capture told of each session's start
// and end after the host has shown it.
class Bridge::SessionView : public BindingView {
public:
    SessionView(BindingView &shown, Bridge &bridge) : m_shown(shown), m_bridge(bridge) {}
    bool bound() const { return m_bound; }
    void ShowBoundState() override
    {
        // Set before the host is told, so that a host asking bound() from within the call gets the
        // new state.
        m_bound = true;
        m_shown.ShowBoundState();
        // This reads the client handling and the binding, which are built after this view, so a
        // bind has to wait until the constructor has made them.
        m_bridge.capture().sessionStarted(m_bridge.openConnections());
    }
    void ShowUnboundState() override
    {
        m_bound = false;
        m_shown.ShowUnboundState();
        m_bridge.capture().sessionEnded();
    }
    void showDisconnected() override { m_shown.showDisconnected(); }

private:
    BindingView &m_shown;
    Bridge &m_bridge;
    bool m_bound = false; // the bridge's own: the host only shows it
};

Bridge::Bridge(const Host &host, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<HeldSettings>(*this)), m_alerts(host.alerts),
      m_traffic(std::make_unique<Traffic>()), m_table(std::make_unique<ClientTable>())
{
    m_endpoints.TCPServer = new QTcpServer(this);
    m_endpoints.TCPClient = new QTcpSocket(this);
    m_endpoints.IdUDPServer = new QUdpSocket(this);
    m_endpoints.IdUDPClient = new QUdpSocket(this);
    m_table->Empty();
    m_list = new ListedClients(this);

    // Shown, counted, then whatever else listens.
    if (host.display)
        m_traffic->addSink(host.display);
    m_counters = std::make_unique<TrafficCounters>(m_counts, [this] { emit countersChanged(); });
    m_traffic->addSink(m_counters.get());
    m_capture = std::make_unique<Capture>(*m_alerts);
    m_traffic->addSink(m_capture.get());
    m_sessionView = std::make_unique<SessionView>(*host.view, *this);

    m_udp = new UdpListener(m_endpoints.IdUDPServer, this);
    m_clients = new ServerClients(*m_table, *m_list, m_endpoints.TCPServer, m_traffic.get(), this);

    Outlet::Collaborators outlet;
    outlet.table = m_table.get();
    outlet.list = m_list;
    outlet.destination = m_settings.get();
    outlet.traffic = m_traffic.get();
    m_outlet = std::make_unique<Outlet>(outlet, m_endpoints);

    Binding::Collaborators binding;
    binding.options = m_settings.get();
    binding.view = m_sessionView.get();
    binding.table = m_table.get();
    binding.list = m_list;
    binding.clients = m_clients;
    binding.udp = m_udp;
    binding.alerts = m_alerts;
    binding.traffic = m_traffic.get();
    m_binding = new Binding(binding, m_endpoints, this);

    RelayEngine::Collaborators relay;
    relay.options = m_settings.get();
    relay.table = m_table.get();
    relay.list = m_list;
    relay.outlet = m_outlet.get();
    relay.udp = m_udp;
    relay.traffic = m_traffic.get();
    relay.alerts = m_alerts;
    m_relay = new RelayEngine(relay, m_endpoints, this);

    wire();
}

Bridge::~Bridge()
{
    // Accepted sockets are children of the server and die with it. Blocking the server's signals
    // does not reach its children, so each is silenced on its own.
    const QList<QTcpSocket *> accepted = m_endpoints.TCPServer->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : accepted)
        socket->blockSignals(true);
    // Deleted here and not left to the QObject base, whose destructor runs after the members that
    // the handlers use are gone. A deleted child leaves its parent's list, so it is not freed
    // twice.
    for (QObject *endpoint : {static_cast<QObject *>(m_endpoints.TCPServer),
                              static_cast<QObject *>(m_endpoints.TCPClient),
                              static_cast<QObject *>(m_endpoints.IdUDPServer),
                              static_cast<QObject *>(m_endpoints.IdUDPClient)}) {
        endpoint->blockSignals(true);
        delete endpoint;
    }
    m_endpoints = Endpoints{};
    // The file closes whole before anything it was told of is gone.
    m_traffic->removeSink(m_capture.get());
    // The traffic is declared earlier and so outlives the capture; leaving its sink list first
    // keeps it from holding a pointer to a destroyed sink.
    m_capture.reset();
}

bool Bridge::bound() const
{
    return m_sessionView->bound();
}

const BridgeSettings &Bridge::settings() const
{
    return m_settings->values;
}

void Bridge::setSettings(const BridgeSettings &settings)
{
    m_settings->values = settings;
}

void Bridge::startCapture(const QString &path, const Capture::Files &files)
{
    m_capture->start(path, files);
    // A session already running has passed the point where the view tells the capture of its
    // start, so it is told here.
    if (bound())
        m_capture->sessionStarted(openConnections());
}

QList<Capture::OpenConnection> Bridge::openConnections() const
{
    QList<Capture::OpenConnection> open;
    for (const Connection &c : m_clients->openConnections())
        open.append({c, Lifecycle::Accepted});
    // The client role adds at most one entry, and an empty optional adds none: two accepted
    // clients without it give a list of two.
    if (const std::optional<Connection> client = m_binding->clientConnection())
        open.append({*client, Lifecycle::Connected});
    return open;
}

void Bridge::wire()
{
    QTcpSocket *client = m_endpoints.TCPClient;
    connect(client, &QTcpSocket::connected, m_binding, &Binding::TCPClientConnect);
    connect(client, &QTcpSocket::disconnected, m_binding, &Binding::TCPClientDisconnect);
    connect(client, &QTcpSocket::errorOccurred, m_binding, &Binding::TCPClientError);
    connect(client, &QTcpSocket::readyRead, m_relay, &RelayEngine::TCPClientRead);

    connect(m_endpoints.TCPServer, &QTcpServer::newConnection, m_clients,
            &ServerClients::acceptPending);
    connect(m_clients, &ServerClients::clientRead, m_relay, &RelayEngine::TCPServerClientRead);
    connect(m_udp, &UdpListener::readable, m_relay, &RelayEngine::IdUDPServerUDPRead);
    connect(m_capture.get(), &Capture::caughtUp, m_relay, &RelayEngine::sinkCaughtUp);

    // A peer that stopped reading fails its connection through that connection's own
    // error handling.
    m_outlet->onStalled([this](QTcpSocket *socket) {
        // The client role's socket is recognised by its pointer; any other counts as an accepted
        // one and is failed with a resource error, as though the socket had reported it.
        if (socket == m_endpoints.TCPClient)
            m_binding->TCPClientStalled();
        else
            m_clients->TCPServerClientError(socket, QAbstractSocket::SocketResourceError);
    });
}
