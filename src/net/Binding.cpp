#include "net/Binding.h"

#include "bytes/PortText.h"
#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/Shape.h"
#include "controls/TitledPanel.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/Alerts.h"
#include "platform/SocketCalls.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

const QString Binding::kCannotConnect =
    QStringLiteral("无法连接到服务器，请检查远程IP和端口号设置是否正确");
const QString Binding::kDisconnected = QStringLiteral("已经与远程TCP服务器断开连接");

namespace {
const QColor kLime(0, 255, 0);
const QColor kGrey(128, 128, 128);
const QString kServerCaption = Captions::kCaption + QStringLiteral("——TCP服务器模式");
const QString kClientCaption = Captions::kCaption + QStringLiteral("——TCP客户端模式");
constexpr quint16 kDefaultUdpPort = 10000;
// Bursts wait in the kernel instead of being dropped while the window is busy.
// Linux caps the value at net.core.rmem_max.
constexpr int kUdpReceiveBuffer = 8 * 1024 * 1024;
constexpr int kListenBacklog = 5;
} // namespace

Binding::Binding(const Controls &c, ClientTable &table, const Endpoints &endpoints,
                 ServerClients &clients, Alerts &alerts, SettingsStore &store,
                 std::function<int()> copyNumber, QWidget *form, QObject *parent)
    : QObject(parent), m_c(c), m_table(table), m_endpoints(endpoints), m_clients(clients),
      m_alerts(alerts), m_store(store), m_copyNumber(std::move(copyNumber)), m_form(form)
{
}

void Binding::btnActivateClick()
{
    if (m_c.rbClient->isChecked() && m_c.edtRemoteIP->text().isEmpty()) {
        m_alerts.information(QStringLiteral("请填写远程IP"));
        m_c.edtRemoteIP->setFocus();
        return;
    }
    if (m_c.edtPort->text().isEmpty()) {
        m_alerts.information(QStringLiteral("请填写端口号"));
        m_c.edtPort->setFocus();
        return;
    }
    if (m_c.btnActivate->text() == Captions::kUnbound)
        bind();
    else
        unbind();
}

void Binding::bind()
{
    m_store.SaveBindingSettings(m_copyNumber());
    // What an earlier client error left to do happens now, not inside this bind.
    finishClientError();

    if (m_c.edtUDPPort->text().isEmpty())
        Assign::text(m_c.edtUDPPort, QString::number(kDefaultUdpPort));
    if (m_endpoints.IdUDPServer->state() != QAbstractSocket::BoundState) {
        const std::optional<quint16> udpPort = parsePort(m_c.edtUDPPort->text());
        if (!udpPort || !openUdp(*udpPort)) {
            m_alerts.warning(m_c.edtUDPPort->text() +
                             QStringLiteral("号UDP端口无法打开，可能已经被占用"));
            ShowUnboundState();
            return;
        }
    }

    const std::optional<quint16> tcpPort = parsePort(m_c.edtPort->text());
    if (m_c.rbServer->isChecked()) {
        QTcpServer *server = m_endpoints.TCPServer;
        server->setListenBacklogSize(kListenBacklog);
        if (!tcpPort || !server->listen(QHostAddress::AnyIPv4, *tcpPort)) {
            m_alerts.warning(m_c.edtPort->text() + QStringLiteral("端口已经被占用"));
            closeUdp();
            ShowUnboundState();
            return;
        }
    } else {
        closeClient(); // nothing should be left; a leftover attempt must not be reused
        if (tcpPort) {
            // An error that Qt reports inside connectToHost is a failed start, not a
            // failed attempt: the window never shows the bound state for it.
            m_starting = true;
            m_startFailed = false;
            m_endpoints.TCPClient->connectToHost(m_c.edtRemoteIP->text(), *tcpPort);
            m_starting = false;
        }
        if (!tcpPort || m_startFailed) {
            closeClient();
            m_alerts.warning(kCannotConnect);
            closeUdp();
            ShowUnboundState();
            return;
        }
    }
    ShowBoundState();
}

void Binding::unbind()
{
    closeUdp();
    if (m_c.rbServer->isChecked()) {
        m_clients.closeListener();
        emptyClients();
    } else if (closeClient()) {
        TCPClientDisconnect();
    }
    ShowUnboundState();
}

bool Binding::openUdp(quint16 port)
{
    QUdpSocket *udp = m_endpoints.IdUDPServer;
    // Not shared: a port that another socket holds must fail.
    if (!udp->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        udp->close();
        return false;
    }
    udp->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kUdpReceiveBuffer);
    // Sending to a broadcast address from this socket needs SO_BROADCAST.
    SocketCalls::setBroadcast(udp->socketDescriptor(), true);
    return true;
}

void Binding::closeUdp()
{
    // Safe also inside the relay's handling of a datagram: the relay stops reading
    // once the socket is unbound.
    m_endpoints.IdUDPServer->close();
}

bool Binding::closeClient()
{
    QTcpSocket *client = m_endpoints.TCPClient;
    const QAbstractSocket::SocketState state = client->state();
    const bool connected =
        state == QAbstractSocket::ConnectedState || state == QAbstractSocket::ClosingState;
    // A pending attempt is given up with no event; an established connection would
    // report disconnected from inside abort(), which the caller handles instead.
    m_closingClient = true;
    client->abort();
    m_closingClient = false;
    return connected;
}

void Binding::ShowBoundState()
{
    for (QWidget *w :
         {static_cast<QWidget *>(m_c.edtUDPPort), static_cast<QWidget *>(m_c.edtUDPRemoteIP),
          static_cast<QWidget *>(m_c.edtUDPRemotePort), static_cast<QWidget *>(m_c.rbServer),
          static_cast<QWidget *>(m_c.rbClient), static_cast<QWidget *>(m_c.edtRemoteIP),
          static_cast<QWidget *>(m_c.edtPort)})
        w->setEnabled(false);
    m_c.btnActivate->setText(Captions::kBound);
    m_c.shBinding->setPenColor(kLime);
    m_c.shBindingIn->setPenColor(kLime);
    m_c.shBindingIn->setBrushColor(kLime);

    const QString udp = QStringLiteral("(UDP端口)") + m_c.edtUDPPort->text();
    const QString destination = QStringLiteral("(UDP目的地)") + m_c.edtUDPRemoteIP->text() +
                                QLatin1Char(':') + m_c.edtUDPRemotePort->text();
    if (m_c.rbServer->isChecked()) {
        const QString title =
            QStringLiteral("(TCP端口)") + m_c.edtPort->text() + QStringLiteral("<->") + udp;
        m_c.pnSetting->setTitle(title);
        m_c.pnStatus->setText(title + destination);
        setCaption(kServerCaption);
    }
    if (m_c.rbClient->isChecked()) {
        const QString title = QStringLiteral("(远程TCP) ") + m_c.edtRemoteIP->text() +
                              QLatin1Char(':') + m_c.edtPort->text() + QStringLiteral("<->") + udp;
        m_c.pnSetting->setTitle(title);
        m_c.pnStatus->setText(title + destination);
        setCaption(kClientCaption);
    }
    m_c.pnSetting->setRolled(true);
    Assign::hint(m_c.pnStatus, m_c.pnStatus->text(), true);
}

void Binding::ShowUnboundState()
{
    for (QWidget *w :
         {static_cast<QWidget *>(m_c.edtUDPPort), static_cast<QWidget *>(m_c.edtUDPRemoteIP),
          static_cast<QWidget *>(m_c.edtUDPRemotePort), static_cast<QWidget *>(m_c.rbServer),
          static_cast<QWidget *>(m_c.rbClient)})
        w->setEnabled(true);
    if (m_c.rbServer->isChecked())
        m_c.edtRemoteIP->setEnabled(false);
    if (m_c.rbClient->isChecked())
        m_c.edtRemoteIP->setEnabled(true);
    m_c.edtPort->setEnabled(true);
    m_c.btnActivate->setText(Captions::kUnbound);
    m_c.shBinding->setPenColor(Qt::black);
    m_c.shBindingIn->setPenColor(kGrey);
    m_c.shBindingIn->setBrushColor(kGrey);
    m_c.pnSetting->setTitle(Captions::kUnboundTitle);
    m_c.pnStatus->setText(Captions::kWaiting);
    setCaption(Captions::kCaption);
    Assign::hint(m_c.pnStatus, m_c.pnStatus->text(), false);
}

void Binding::setCaption(const QString &caption)
{
    // Qt's platform windows add " — " and the application's display name to every
    // title that does not end with it, message boxes included. Every title ends with
    // an empty name, so each frame reads its own title; the taskbar shows the
    // window's, which is the caption. What names the program elsewhere (the
    // accessible application, the window class) is the application name.
    QGuiApplication::setApplicationDisplayName(QString());
    m_form->setWindowTitle(caption);
}

void Binding::TCPClientConnect()
{
    // Small writes go out at once instead of waiting for more.
    m_endpoints.TCPClient->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void Binding::TCPClientDisconnect()
{
    if (m_closingClient)
        return; // the program is closing it; the caller decides what follows
    closeUdp();
    ShowUnboundState();
    m_c.pnStatus->setText(kDisconnected);
}

void Binding::TCPClientError(QAbstractSocket::SocketError error)
{
    if (m_closingClient)
        return;
    if (m_starting) {
        m_startFailed = true; // bind reports it as a failed start
        return;
    }
    // Qt reports the peer's orderly close as this error, and a send that failed on a
    // connection the peer has ended as this error too. Only the first is silent: with
    // data still waiting to go out it is the failed send.
    if (error == QAbstractSocket::RemoteHostClosedError &&
        m_endpoints.TCPClient->bytesToWrite() == 0)
        return; // disconnected follows and is handled there
    // The box comes first: data arriving while it is open is handled as if bound.
    m_alerts.warning(kCannotConnect);
    ShowUnboundState();
    // The rest waits until this report has returned: the error may have come from a
    // write inside the UDP read handler, and Qt's own code is still on the stack.
    m_errorPending = true;
    m_pendingError = error;
    QTimer::singleShot(0, this, &Binding::finishClientError);
}

void Binding::TCPClientStalled()
{
    // Writes that find the connection stalled again meanwhile find its failure
    // already being handled.
    if (m_errorPending)
        return;
    TCPClientError(QAbstractSocket::SocketResourceError);
}

void Binding::finishClientError()
{
    if (!m_errorPending)
        return;
    m_errorPending = false;
    // The connection does not outlive the window's unbound state, nor does the UDP
    // endpoint. A failed name resolution ends the attempt as the end of a connection.
    if (closeClient() || m_pendingError == QAbstractSocket::HostNotFoundError)
        TCPClientDisconnect();
    closeUdp();
}

void Binding::emptyClients()
{
    m_c.lbTCPClient->clear();
    m_table.Empty();
}

void Binding::rbServerClick()
{
    emptyClients();
    m_c.edtRemoteIP->setEnabled(false);
    m_c.pnClientIO->hide();
    m_c.pnServerIO->show();
    m_c.pnConnectionList->show();
}

void Binding::rbClientClick()
{
    emptyClients();
    m_c.edtRemoteIP->setEnabled(true);
    m_c.pnServerIO->hide();
    m_c.pnClientIO->show();
    m_c.pnConnectionList->hide();
}

void Binding::pnIOSettingChangeRollState()
{
    if (m_c.rbServer->isChecked()) {
        m_c.pnClientIO->hide();
        m_c.pnServerIO->show();
    }
    if (m_c.rbClient->isChecked()) {
        m_c.pnServerIO->hide();
        m_c.pnClientIO->show();
    }
}

void Binding::edtRemoteIPKeyPress(char &key)
{
    if (!((key >= '0' && key <= '9') || key == '.' || key == 8))
        key = 0;
}

void Binding::edtUDPPortKeyPress(char &key)
{
    if (!((key >= '0' && key <= '9') || key == 8))
        key = 0;
}
