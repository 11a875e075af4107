#pragma once

#include "bytes/Gbk.h"
#include "net/Traffic.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Alerts;
class Outlet;
class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class RadioGroup;

// Sends prepared data to the TCP side, the UDP side or both by the send option,
// through the outlet.
class SendEngine : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QPushButton *btnActivate = nullptr;
        QRadioButton *rbServer = nullptr;
        QRadioButton *rbClient = nullptr;
        QPlainTextEdit *mmSendData = nullptr;
        QCheckBox *cbSendHex = nullptr;
        QCheckBox *cbBroadcast = nullptr;
        RadioGroup *rgSendOption = nullptr;
        QListWidget *lbTCPClient = nullptr;
    };

    // How a sender wants failures handled, for its own sends.
    struct FailurePolicy {
        Cause cause = Cause::SendButton; // which sender this is
        std::function<void()> stop;      // switched off before each refusal or failure message
        bool serverTcpFailureEnds = false;
        bool clientTcpFailureEnds = false;
        QString tcpFailed; // the TCP failure message; empty for the send button's own
    };

    SendEngine(const Controls &c, Outlet &outlet, Alerts &alerts, QObject *parent = nullptr);

    void btnSendDataClick();
    void btnClearSendClick();
    void mmReceiveKeyPress(char key);
    void mmReceiveUDPKeyPress(char key);

    // nullopt: hex mode and the text is not hex text.
    static std::optional<QByteArray> BuildPayload(const QString &text, bool hex);
    void SendPayload(const QByteArray &payload, const FailurePolicy &policy);
    // BuildPayload, then SendPayload; a text that is not hex text in hex mode is
    // refused with the policy's stop action first.
    void SendText(const QString &text, bool hex, const FailurePolicy &policy);
    // The text without its leading and trailing characters of code 32 and below.
    static QString CutText(const QString &text);
    // The TCP part of SendPayload alone; false when the send ends there.
    bool SendTcpPart(const QByteArray &payload, const FailurePolicy &policy);

    // Checks the binding; tells the user and runs the stop action when unbound.
    bool checkBound(const FailurePolicy &policy);
    // The send area's text as it is sent: every line break CR LF, and a CR or LF
    // typed into the TCP pane the single character it was.
    QString sendAreaText() const;

private:
    // Writes a keystroke's byte to the TCP side; false when nothing was sent.
    bool sendTyped(const QByteArray &payload);
    // Appends text typed into the TCP pane to the send area.
    void appendTyped(const QString &typed);

    enum class Tcp { Sent, NoClients, Failed };
    Tcp sendTcpServer(const QByteArray &payload, Cause cause);
    void fail(const FailurePolicy &policy, const QString &message);

    const Controls m_c;
    Outlet &m_outlet;
    Alerts &m_alerts;
    Gbk::StreamDecoder m_typed; // the bytes typed into the TCP pane, as characters
};
