#pragma once

#include "net/Endpoints.h"
#include "net/OptionItems.h"

#include <QHostAddress>
#include <QString>

// The bridge's settings as one value: the role, the forwarding options and the
// binding texts as typed. The bridge holds it; its host sends a new value whenever
// the user changes one of them (the window), or fills it once (the service, tests).
struct BridgeSettings {
    Role role = Role::Server;
    InboundTcp inboundTcp = InboundTcp::AllClientsToUdp;
    InboundUdp inboundUdp = InboundUdp::AllClients;
    bool noForwardToTcp = false;
    bool noForwardToUdp = false;
    QString remoteHost;
    QString tcpPort;
    QString udpPort;
    QString udpRemoteHost;
    QString udpRemotePort;
    // The address the server role's listener and the UDP endpoint bind to; AnyIPv4
    // for every address.
    QHostAddress listenAddress{QHostAddress::AnyIPv4};
};
