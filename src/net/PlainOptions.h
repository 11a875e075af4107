/*
 * Holds the settings in one struct and answers three option interfaces from it, so a changed value
 * is seen at the next read with no notification. The view class beside it only records what it is
 * told.
 */
#pragma once

#include "net/BridgeSettings.h"
#include "net/Options.h"

// The bridge's settings as the core reads them, answered from the value it holds.
class PlainOptions : public ForwardOptions, public UdpDestination, public BindingOptions {
public:
    BridgeSettings values;

    // One override serves both ForwardOptions and BindingOptions, so forwarding and binding read
    // the same role.
    Role role() const override { return values.role; }
    InboundTcp inboundTcp() const override { return values.inboundTcp; }
    InboundUdp inboundUdp() const override { return values.inboundUdp; }
    bool clientIO(ClientIO item) const override
    {
        return item == ClientIO::NoForwardToTcp ? values.noForwardToTcp : values.noForwardToUdp;
    }
    QString udpRemoteHost() const override { return values.udpRemoteHost; }
    QString udpRemotePort() const override { return values.udpRemotePort; }
    QString remoteHost() const override { return values.remoteHost; }
    QString tcpPort() const override { return values.tcpPort; }
    QString udpPort() const override { return values.udpPort; }
    QHostAddress listenAddress() const override { return values.listenAddress; }
    // Changes the held value itself: the filled-in port stays for later binds until values is
    // replaced.
    void setUdpPort(const QString &text) override { values.udpPort = text; }
};

// The binding state as a flag; the last state shown.
class PlainBindingView : public BindingView {
public:
    enum class Shown { Nothing, Bound, Unbound, Disconnected };
    bool bound() const { return m_bound; }
    void ShowBoundState() override { show(true, Shown::Bound); }
    void ShowUnboundState() override { show(false, Shown::Unbound); }
    // Comes after ShowUnboundState, so bound() is already false and only shown() changes, from
    // Unbound to Disconnected.
    void showDisconnected() override { show(false, Shown::Disconnected); }
    Shown shown() const { return m_shown; }

private:
    void show(bool bound, Shown shown)
    {
        m_bound = bound;
        m_shown = shown;
    }
    bool m_bound = false;
    Shown m_shown = Shown::Nothing;
};
