/*
 * Turns the send area, a caller's text or a single typed key into bytes and hands them to Outlet
 * for TCP, UDP or both, reporting failures in message boxes. Text passes through BuildPayload,
 * then SendPayload picks the sides from the send option and the role. The caller's FailurePolicy
 * decides whether a failure runs a stop callback and whether a failed TCP write also cancels the
 * UDP send. The button and key handlers first check that the interface is bound; SendText and
 * SendPayload do not.
 */
#include "datapath/SendEngine.h"

#include "bytes/Gbk.h"
#include "bytes/HexCodec.h"
#include "controls/Captions.h"
#include "controls/OptionItems.h"
#include "controls/RadioGroup.h"
#include "datapath/Outlet.h"
#include "platform/Alerts.h"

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

} // namespace

SendEngine::SendEngine(const Controls &c, Outlet &outlet, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_outlet(outlet), m_alerts(alerts)
{
}

void SendEngine::fail(const FailurePolicy &policy, const QString &message)
{
    // Stopping comes before the box, since events can still run while a box is open and a
    // repeating sender could fire again behind it.
    if (policy.stop)
        policy.stop();
    m_alerts.warning(message);
}

bool SendEngine::checkBound(const FailurePolicy &policy)
{
    // The button's caption is the bound state: any text but kUnbound passes.
    if (m_c.btnActivate->text() != Captions::kUnbound)
        return true;
    if (policy.stop)
        policy.stop();
    m_alerts.information(kUnboundMessage);
    return false;
}

QString SendEngine::sendAreaText() const
{
    // Raw text keeps every character as typed; blocks are the lines.
    QString text;
    for (QTextBlock b = m_c.mmSendData->document()->begin(); b.isValid(); b = b.next()) {
        // The break goes before each block except the first, so lines "a" and "b" give "a\r\nb"
        // with no trailing break.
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
    // Hex digits are parsed from the encoded bytes; an empty optional tells SendText that they
    // were not hex.
    return HexCodec::ParseHexText(bytes);
}

void SendEngine::btnSendDataClick()
{
    const FailurePolicy policy; // the send button stops nothing and goes on after a TCP failure
    if (!checkBound(policy))
        return;
    SendText(sendAreaText(), m_c.cbSendHex->isChecked(), policy);
}

void SendEngine::SendText(const QString &text, bool hex, const FailurePolicy &policy)
{
    const auto payload = BuildPayload(text, hex);
    if (!payload) {
        fail(policy, kNotHex);
        return;
    }
    SendPayload(*payload, policy);
}

QString SendEngine::CutText(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Code units up to 32 count as blank, control characters included: space, tab, "ab", CR, LF
    // ends with first 2 and last 4, giving "ab". All-blank text gives an empty string.
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

void SendEngine::SendPayload(const QByteArray &payload, const FailurePolicy &policy)
{
    const auto option = m_c.rgSendOption->selected<SendOption>();
    const bool tcp = option == SendOption::TcpAndUdp || option == SendOption::TcpOnly;
    const bool udp = option == SendOption::TcpAndUdp || option == SendOption::UdpOnly;
    if (tcp) {
        if (m_c.rbServer->isChecked()) {
            switch (sendTcpServer(payload)) {
            case Tcp::Sent:
                break;
            case Tcp::NoClients:
                // Having no clients ends the send whatever the policy says, so UDP gets nothing
                // either; only a failed write consults serverTcpFailureEnds.
                fail(policy, kNoClients);
                return;
            case Tcp::Failed:
                fail(policy, kTcpFailed);
                if (policy.serverTcpFailureEnds)
                    return;
                break;
            }
        }
        // A connection not yet established is no failure here, as writeToServer() returns true for
        // it.
        if (m_c.rbClient->isChecked() && !m_outlet.writeToServer(payload)) {
            fail(policy, kTcpFailed);
            if (policy.clientTcpFailureEnds)
                return;
        }
    }
    if (udp && !m_outlet.sendUdp(payload))
        fail(policy, Outlet::kUdpFailed);
}

SendEngine::Tcp SendEngine::sendTcpServer(const QByteArray &payload)
{
    // Without this check an empty list would pass as sent, because writeToSelectedClient() returns
    // true when there is no entry.
    if (m_c.lbTCPClient->count() == 0)
        return Tcp::NoClients;
    const bool written = m_c.cbBroadcast->isChecked() ? m_outlet.writeToAllClients(payload)
                                                      : m_outlet.writeToSelectedClient(payload);
    return written ? Tcp::Sent : Tcp::Failed;
}

void SendEngine::mmReceiveKeyPress(char key)
{
    const FailurePolicy policy;
    if (!checkBound(policy))
        return;
    // A typed key is one byte for TCP alone, whatever the send option.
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
        if (!m_outlet.writeToServer(payload)) {
            m_alerts.warning(kTcpFailed);
            return;
        }
    } else {
        return;
    }
    // Reached only when no failure was reported; the key is added at the document's end, wherever
    // the user's caret stands.
    QTextCursor end(m_c.mmSendData->document());
    end.movePosition(QTextCursor::End);
    end.insertText(Gbk::decode(payload));
}

void SendEngine::mmReceiveUDPKeyPress(char key)
{
    const FailurePolicy policy;
    if (!checkBound(policy))
        return;
    // Neither role nor send option matters here, and the key is not added to the send area.
    if (!m_outlet.sendUdp(QByteArray(1, key)))
        m_alerts.warning(Outlet::kUdpFailed);
}

void SendEngine::btnClearSendClick()
{
    m_c.mmSendData->clear();
    m_c.mmSendData->setFocus();
}
