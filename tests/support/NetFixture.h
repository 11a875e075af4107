#pragma once

#include "controls/MainControls.h"
#include "support/TestEnv.h"

#include <QString>
#include <memory>

class QTcpSocket;
class QUdpSocket;
class TfrmMain;

namespace Net {
// Ports that were free a moment ago, chosen by the system.
quint16 freeTcpPort();
quint16 freeUdpPort();
// True when no socket holds the UDP port (a probe can bind it exclusively).
bool udpPortFree(quint16 port);
} // namespace Net

// A started window with its own settings folder and recorded message boxes.
struct NetWindow {
    NetWindow();
    ~NetWindow();

    // The five binding edits, in the order the binding panel shows them.
    void setEdits(const QString &remoteIP, const QString &port, const QString &udpPort,
                  const QString &udpRemoteIP = QStringLiteral("192.168.0.1"),
                  const QString &udpRemotePort = QStringLiteral("10001"));
    void setRole(bool server);
    void clickActivate();
    bool bound() const;
    QUdpSocket *udp() const;
    QTcpSocket *tcpClient() const;

    TestEnv env;
    RecordingAlerts alerts;
    std::unique_ptr<TfrmMain> w;
    const MainControls &c;
};
