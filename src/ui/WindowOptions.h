#pragma once

#include "net/BridgeSettings.h"
#include "net/Options.h"

class Bridge;
class CheckGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RadioGroup;

// The options as the window's controls hold them. The bridge's settings are the
// bridge's: the controls are the user's view of them, and each change the user (or
// an assignment from code) makes is sent to the bridge at once, before any handler
// of that control runs. How arrivals are shown is the window's own, read as needed.
class WindowOptions : public ForwardOptions, public DisplayOptions {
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

    // The bridge's settings as the controls stand (the window binds to every address).
    BridgeSettings settings() const;
    // Sends the settings now and after every change of a control that holds one; a
    // UDP port the bridge fills in is shown in edtUDPPort as if typed.
    void follow(Bridge &bridge);

private:
    const Controls m_c;
};
