#pragma once

#include "controls/BindingEdits.h"
#include "net/Endpoints.h"

#include <QAbstractSocket>
#include <QObject>
#include <functional>

class Alerts;
class ClientTable;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;
class ServerClients;
class SettingsStore;
class Shape;
class TitledPanel;

// Binding and unbinding of the endpoints, the role switch, and the events of the
// client role's connection.
//
// The binding state is the caption of btnActivate; this class keeps no copy of it.
// Its only own state is about the client connection's events: whether the program
// itself is closing the connection (Qt's disconnected signal is then ignored and
// the caller runs the handling itself), whether a start is under way (an error
// reported inside connectToHost is a failed start), and the remainder of an error's
// handling that runs once the error's report has returned.
class Binding : public QObject {
    Q_OBJECT
public:
    struct Controls : BindingEdits {
        QPushButton *btnActivate = nullptr;
        Shape *shBinding = nullptr;
        Shape *shBindingIn = nullptr;
        TitledPanel *pnSetting = nullptr;
        QLabel *pnStatus = nullptr;
        QListWidget *lbTCPClient = nullptr;
        QWidget *pnServerIO = nullptr;
        QWidget *pnClientIO = nullptr;
        QWidget *pnConnectionList = nullptr;
    };

    Binding(const Controls &c, ClientTable &table, const Endpoints &endpoints,
            ServerClients &clients, Alerts &alerts, SettingsStore &store,
            std::function<int()> copyNumber, QWidget *form, QObject *parent = nullptr);

    void btnActivateClick();
    void rbServerClick();
    void rbClientClick();
    void pnIOSettingChangeRollState();
    void edtRemoteIPKeyPress(char &key);
    void edtUDPPortKeyPress(char &key);

    // TCPClient's connected, disconnected and errorOccurred signals.
    void TCPClientConnect();
    void TCPClientDisconnect();
    void TCPClientError(QAbstractSocket::SocketError error);
    // The server has stopped taking what is written: the connection fails as on a
    // socket error, once however many writes find it so.
    void TCPClientStalled();

    void ShowBoundState();
    void ShowUnboundState();

    static const QString kCannotConnect;
    static const QString kDisconnected;

    // The window caption; the taskbar shows it as the application title.
    void setCaption(const QString &caption);

private:
    void bind();
    void unbind();
    bool openUdp(quint16 port);
    void closeUdp();
    // Ends the client connection or attempt without running TCPClientDisconnect;
    // true when an established connection ended.
    bool closeClient();
    void finishClientError();
    void emptyClients();

    const Controls m_c;
    ClientTable &m_table;
    const Endpoints &m_endpoints;
    ServerClients &m_clients;
    Alerts &m_alerts;
    SettingsStore &m_store;
    std::function<int()> m_copyNumber;
    QWidget *m_form;

    bool m_closingClient = false;
    bool m_starting = false;
    bool m_startFailed = false;
    bool m_errorPending = false;
    QAbstractSocket::SocketError m_pendingError = QAbstractSocket::UnknownSocketError;
};
