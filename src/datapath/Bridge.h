#pragma once

#include "capture/Capture.h"
#include "net/BridgeSettings.h"
#include "net/Endpoints.h"
#include "net/TrafficCounters.h"

#include <QList>
#include <QObject>
#include <memory>

class Alerts;
class Binding;
class BindingView;
class ClientTable;
class ListedClients;
class Outlet;
class RelayEngine;
class ServerClients;
class Traffic;
class TrafficSink;
class UdpListener;

// The bridge assembled: the endpoints, the session, the client table, the outlet and
// the relay, wired to one another. It holds its settings as a value that its host
// sends; the host gives it the places it shows things, by name.
class Bridge : public QObject {
    Q_OBJECT
public:
    struct Host {
        BindingView *view = nullptr;
        Alerts *alerts = nullptr;
        // Told of every arrival before it is counted (the panes); may be none.
        TrafficSink *display = nullptr;
    };

    explicit Bridge(const Host &host, QObject *parent = nullptr);
    // The endpoints go first and silently: their last events must not reach the
    // handlers or the host's controls.
    ~Bridge() override;

    // Whether it is bound: its own state, which the host's view is told of.
    bool bound() const;

    // The settings every arrival, send and bind reads from now on.
    const BridgeSettings &settings() const;
    void setSettings(const BridgeSettings &settings);

    // The byte counts. A host that shows them is told when they change, once until it
    // says it has seen them (before reading them).
    Counters &counters() { return m_counts; }
    void countersSeen() { m_counters->seen(); }

    const Endpoints &endpoints() const { return m_endpoints; }
    ClientTable &table() { return *m_table; }
    // The server role's client list; a host that shows it mirrors it.
    ListedClients &clientList() { return *m_list; }
    ServerClients &clients() { return *m_clients; }
    Outlet &outlet() { return *m_outlet; }
    RelayEngine &relay() { return *m_relay; }
    Binding &binding() { return *m_binding; }
    Traffic &traffic() { return *m_traffic; }
    UdpListener &udpListener() { return *m_udp; }

    // The capture of the traffic, the last of the sinks. Started here, its first file
    // opens at once when bound (with the connections open now), else at the next bind.
    Capture &capture() { return *m_capture; }
    void startCapture(const QString &path, const Capture::Files &files = {});
    // The TCP connections open now: the accepted clients, then the client role's.
    QList<Capture::OpenConnection> openConnections() const;

signals:
    // An empty UDP port was filled in before binding; the host shows it as if typed.
    void udpPortFilled(const QString &text);
    void countersChanged();

private:
    class HeldSettings;
    class SessionView;
    void wire();

    Endpoints m_endpoints;
    std::unique_ptr<HeldSettings> m_settings;
    Alerts *m_alerts; // the host's: shown without waiting, so the bridge goes on meanwhile
    std::unique_ptr<Traffic> m_traffic;
    Counters m_counts;
    std::unique_ptr<TrafficCounters> m_counters;
    std::unique_ptr<Capture> m_capture;
    std::unique_ptr<SessionView> m_sessionView;
    std::unique_ptr<ClientTable> m_table;
    ListedClients *m_list;
    std::unique_ptr<Outlet> m_outlet;
    UdpListener *m_udp;
    ServerClients *m_clients;
    Binding *m_binding;
    RelayEngine *m_relay;
};
