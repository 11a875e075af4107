#pragma once

#include "net/Options.h"

class CheckGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RadioGroup;

// The bridge's options as the window's controls hold them, read at every call.
class WindowOptions : public ForwardOptions,
                      public DisplayOptions,
                      public UdpDestination,
                      public BindingOptions {
public:
    struct Controls {
        QRadioButton *rbServer = nullptr;
        RadioGroup *rgInboundTCP = nullptr;
        RadioGroup *rgInboundUDP = nullptr;
        CheckGroup *cgClientIO = nullptr;
        QPushButton *btnStopDisplay = nullptr;
        QCheckBox *cbAutoClear = nullptr;
        QCheckBox *cbHexDisplay = nullptr;
        QLineEdit *edtRemoteIP = nullptr;
        QLineEdit *edtPort = nullptr;
        QLineEdit *edtUDPPort = nullptr;
        QLineEdit *edtUDPRemoteIP = nullptr;
        QLineEdit *edtUDPRemotePort = nullptr;
    };

    explicit WindowOptions(const Controls &c) : m_c(c) {}

    Role role() const override;
    InboundTcp inboundTcp() const override;
    InboundUdp inboundUdp() const override;
    bool clientIO(ClientIO item) const override;

    bool displayStopped() const override;
    bool autoClear() const override;
    bool hexDisplay() const override;

    QString udpRemoteHost() const override;
    QString udpRemotePort() const override;

    QString remoteHost() const override;
    QString tcpPort() const override;
    QString udpPort() const override;
    // The window binds to every address.
    QHostAddress listenAddress() const override { return QHostAddress(QHostAddress::AnyIPv4); }
    void setUdpPort(const QString &text) override;

private:
    const Controls m_c;
};
