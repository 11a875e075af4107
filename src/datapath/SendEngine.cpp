#include "datapath/SendEngine.h"

#include "datapath/Gbk.h"
#include "datapath/HexCodec.h"
#include "datapath/UdpSender.h"
#include "net/ClientTable.h"
#include "platform/Alerts.h"
#include "ui/CounterLabel.h"
#include "ui/RadioGroup.h"
#include "ui/StartTexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <QTextBlock>

namespace {
const QString kUnboundMessage = QStringLiteral("请先绑定接口");
const QString kNotHex = QStringLiteral("含有非16进制数据，不能以16进制模式发送");
const QString kNoClients = QStringLiteral(
    "没有已连接的客户端，数据无法发往TCP，\r如果您只需要发往UDP网络，请更改发送设置！");
const QString kTcpFailed = QStringLiteral("数据发往TCP网络失败");
const QString kUdpFailed = QStringLiteral("数据发往UDP网络失败");

} // namespace

SendEngine::SendEngine(const MainControls &c, const Endpoints &endpoints, ClientTable &clients,
                       UdpSender &udp, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_endpoints(endpoints), m_clients(clients), m_udp(udp),
      m_alerts(alerts)
{
}

void SendEngine::fail(const Caller &caller, const QString &message)
{
    if (caller.stop)
        caller.stop();
    m_alerts.warning(message);
}

bool SendEngine::checkBound(const Caller &caller)
{
    if (m_c.btnActivate->text() != StartTexts::kUnbound)
        return true;
    if (caller.stop)
        caller.stop();
    m_alerts.information(kUnboundMessage);
    return false;
}

QString SendEngine::sendAreaText() const
{
    // Raw text keeps every character as typed; blocks are the lines.
    QString text;
    for (QTextBlock b = m_c.mmSendData->document()->begin(); b.isValid(); b = b.next()) {
        if (b != m_c.mmSendData->document()->begin())
            text += QLatin1String("\r\n");
        text += b.text();
    }
    return text;
}

std::optional<QByteArray> SendEngine::BuildPayload(const QString &text, bool hex)
{
    const QByteArray bytes = Gbk::encode(text);
    if (!hex)
        return bytes;
    return HexCodec::ParseHexText(bytes);
}

void SendEngine::btnSendDataClick()
{
    const Caller caller; // the send button stops nothing and goes on after a TCP failure
    if (!checkBound(caller))
        return;
    const auto payload = BuildPayload(sendAreaText(), m_c.cbSendHex->isChecked());
    if (!payload) {
        fail(caller, kNotHex);
        return;
    }
    SendPayload(*payload, caller);
}

void SendEngine::SendPayload(const QByteArray &payload, const Caller &caller)
{
    const int option = m_c.rgSendOption->itemIndex();
    if (option < 0 || option > 2)
        return;
    if (option == 0 || option == 1) {
        if (m_c.rbServer->isChecked()) {
            switch (sendTcpServer(payload)) {
            case Tcp::Sent:
                break;
            case Tcp::NoClients:
                fail(caller, kNoClients);
                return;
            case Tcp::Failed:
                fail(caller, kTcpFailed);
                if (caller.serverTcpFailureEnds)
                    return;
                break;
            }
        }
        if (m_c.rbClient->isChecked() && !writeToServer(payload)) {
            fail(caller, kTcpFailed);
            if (caller.clientTcpFailureEnds)
                return;
        }
    }
    if ((option == 0 || option == 2) && !sendUdp(payload))
        fail(caller, kUdpFailed);
}

SendEngine::Tcp SendEngine::sendTcpServer(const QByteArray &payload)
{
    if (m_c.lbTCPClient->count() == 0)
        return Tcp::NoClients;
    return writeToClients(payload, m_c.cbBroadcast->isChecked()) ? Tcp::Sent : Tcp::Failed;
}

QString SendEngine::selectedClient()
{
    if (m_c.lbTCPClient->count() == 0)
        return QString();
    if (m_c.lbTCPClient->selectedItems().isEmpty())
        m_c.lbTCPClient->setCurrentRow(0);
    return m_c.lbTCPClient->currentItem()->text();
}

bool SendEngine::writeTo(ClientRecord &client, const QByteArray &payload)
{
    if (!client.connection || client.connection->write(payload) < 0)
        return false;
    m_c.lbTX->add(payload.size());
    return true;
}

bool SendEngine::writeToClients(const QByteArray &payload, bool all)
{
    if (all) {
        bool written = true;
        m_clients.forEachConnected([&](ClientRecord &r) { return written = writeTo(r, payload); });
        return written;
    }
    const QString selected = selectedClient();
    if (selected.isEmpty())
        return true;
    // A freed record holds handle 0 and matches no entry.
    const int index = m_clients.find(selected);
    return index < 0 || writeTo(m_clients.record(index), payload);
}

bool SendEngine::writeToServer(const QByteArray &payload)
{
    // A connection still being set up takes nothing; a socket error goes to the
    // connection's own error handling, so the send counts and goes on either way.
    QTcpSocket *socket = m_endpoints.TCPClient;
    if (socket->state() == QAbstractSocket::ConnectedState && socket->write(payload) < 0)
        return false;
    m_c.lbTX->add(payload.size());
    return true;
}

bool SendEngine::sendUdp(const QByteArray &payload)
{
    if (!m_udp.send(m_c.edtUDPRemoteIP->text(), m_c.edtUDPRemotePort->text(), payload))
        return false;
    m_c.lbUDPTX->add(payload.size());
    return true;
}

void SendEngine::mmReceiveKeyPress(char key)
{
    const Caller caller;
    if (!checkBound(caller))
        return;
    const QByteArray payload(1, key);
    if (m_c.rbServer->isChecked()) {
        switch (sendTcpServer(payload)) {
        case Tcp::NoClients:
            m_alerts.warning(kNoClients);
            return;
        case Tcp::Failed:
            m_alerts.warning(kTcpFailed);
            return;
        case Tcp::Sent:
            break;
        }
    } else if (m_c.rbClient->isChecked()) {
        if (!writeToServer(payload)) {
            m_alerts.warning(kTcpFailed);
            return;
        }
    } else {
        return;
    }
    QTextCursor end(m_c.mmSendData->document());
    end.movePosition(QTextCursor::End);
    end.insertText(Gbk::decode(payload));
}

void SendEngine::mmReceiveUDPKeyPress(char key)
{
    const Caller caller;
    if (!checkBound(caller))
        return;
    if (!sendUdp(QByteArray(1, key)))
        m_alerts.warning(kUdpFailed);
}

void SendEngine::btnClearSendClick()
{
    m_c.mmSendData->clear();
    m_c.mmSendData->setFocus();
}
