#pragma once

#include "net/Endpoints.h"
#include "net/OptionItems.h"

#include <QHostAddress>
#include <QString>

// What the parts of the bridge read of its settings at every arrival and every bind,
// answered from the value the bridge holds (net/PlainOptions.h); how arrivals are
// shown, which only the window knows, from its controls.

// The role and the forwarding options: rbServer/rbClient, rgInboundTCP, rgInboundUDP,
// cgClientIO.
class ForwardOptions {
public:
    virtual ~ForwardOptions() = default;
    virtual Role role() const = 0;
    virtual InboundTcp inboundTcp() const = 0;
    virtual InboundUdp inboundUdp() const = 0;
    virtual bool clientIO(ClientIO item) const = 0;
};

// How arrivals are shown: btnStopDisplay, cbAutoClear, cbHexDisplay.
class DisplayOptions {
public:
    virtual ~DisplayOptions() = default;
    virtual bool displayStopped() const = 0;
    virtual bool autoClear() const = 0;
    virtual bool hexDisplay() const = 0;
};

// Where datagrams go: the two destination texts as typed (edtUDPRemoteIP,
// edtUDPRemotePort).
class UdpDestination {
public:
    virtual ~UdpDestination() = default;
    virtual QString udpRemoteHost() const = 0;
    virtual QString udpRemotePort() const = 0;
};

// The server role's client list (lbTCPClient): entries are the clients' entry texts,
// found again by text; at most one is selected.
class ClientList {
public:
    virtual ~ClientList() = default;
    virtual int count() const = 0;
    // The selected entry's text; empty when none is selected.
    virtual QString selected() const = 0;
    // With entries listed and none selected, entry 0 becomes selected and stays so.
    virtual void selectFirstIfNone() = 0;
    virtual void add(const QString &entry) = 0;
    // The first entry with this text; a selected entry that goes leaves none selected.
    virtual void remove(const QString &entry) = 0;
    virtual void clear() = 0;
};

// What binding reads: the role and the texts of the binding panel as typed.
class BindingOptions {
public:
    virtual ~BindingOptions() = default;
    virtual Role role() const = 0;
    virtual QString remoteHost() const = 0; // edtRemoteIP
    virtual QString tcpPort() const = 0;    // edtPort
    virtual QString udpPort() const = 0;    // edtUDPPort
    // The address the server role's listener and the UDP endpoint bind to; AnyIPv4
    // for every address.
    virtual QHostAddress listenAddress() const = 0;
    // An empty UDP port is filled in before binding, as if typed.
    virtual void setUdpPort(const QString &text) = 0;
};

// Where the binding state is shown: btnActivate's caption and the panel. The state is
// the bridge's; the view is told each change.
class BindingView {
public:
    virtual ~BindingView() = default;
    virtual void ShowBoundState() = 0;
    virtual void ShowUnboundState() = 0;
    // Told after ShowUnboundState when the client role's server ended the connection.
    virtual void showDisconnected() = 0;
};
