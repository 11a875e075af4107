#include "sending/SendEngine.h"

#include "bytes/Gbk.h"
#include "bytes/HexCodec.h"
#include "controls/Captions.h"
#include "controls/RadioGroup.h"
#include "datapath/Outlet.h"
#include "net/OptionItems.h"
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
#include <QTextDocument>

namespace {
const QString kUnboundMessage = QStringLiteral("请先绑定接口");
const QString kNotHex = QStringLiteral("含有非16进制数据，不能以16进制模式发送");
const QString kNoClients = QStringLiteral(
    "没有已连接的客户端，数据无法发往TCP，\r如果您只需要发往UDP网络，请更改发送设置！");
const QString kTcpFailed = QStringLiteral("数据发往TCP网络失败");

// A block of the send area cannot hold CR or LF themselves (the document turns them
// into line breaks), so a CR or LF typed into the TCP pane is kept as a mark and read
// back as the byte it stands for. The marks are characters GBK has no code for, so
// they never stand for a character the user typed, and both CJK fonts the package
// can bring draw them: CR goes back (⇦), LF goes down (⇩). (The control pictures
// U+240D and U+240A are in neither font and show as empty boxes.)
constexpr char16_t kTypedCr = u'\u21E6';
constexpr char16_t kTypedLf = u'\u21E9';

} // namespace

SendEngine::SendEngine(const Controls &c, Outlet &outlet, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_outlet(outlet), m_alerts(alerts)
{
}

void SendEngine::fail(const FailurePolicy &policy, const QString &message)
{
    if (policy.stop)
        policy.stop();
    m_alerts.warning(message);
}

bool SendEngine::checkBound(const FailurePolicy &policy)
{
    if (m_c.btnActivate->text() != Captions::kUnbound)
        return true;
    if (policy.stop)
        policy.stop();
    m_alerts.information(kUnboundMessage);
    return false;
}

QString SendEngine::sendAreaText() const
{
    // Blocks are the lines; a line separator (Shift+Enter, or pasted) breaks a
    // line inside a block. Every line break the user types is CR LF.
    QString text;
    const QTextDocument *doc = m_c.mmSendData->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin())
            text += QLatin1String("\r\n");
        for (QChar ch : b.text()) {
            switch (ch.unicode()) {
            case QChar::LineSeparator:
                text += QLatin1String("\r\n");
                break;
            case kTypedCr:
                text += QLatin1Char('\r');
                break;
            case kTypedLf:
                text += QLatin1Char('\n');
                break;
            default:
                text += ch;
            }
        }
    }
    return text;
}

void SendEngine::appendTyped(const QString &typed)
{
    QString shown = typed;
    shown.replace(QLatin1Char('\r'), QChar(kTypedCr)).replace(QLatin1Char('\n'), QChar(kTypedLf));
    QTextCursor end(m_c.mmSendData->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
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
    if (tcp && !SendTcpPart(payload, policy))
        return;
    if (udp && !m_outlet.sendUdp(payload, policy.cause))
        fail(policy, Outlet::kUdpFailed);
}

bool SendEngine::SendTcpPart(const QByteArray &payload, const FailurePolicy &policy)
{
    const QString &failed = policy.tcpFailed.isEmpty() ? kTcpFailed : policy.tcpFailed;
    if (m_c.rbServer->isChecked()) {
        switch (sendTcpServer(payload, policy.cause)) {
        case Tcp::Sent:
            break;
        case Tcp::NoClients:
            fail(policy, kNoClients);
            return false;
        case Tcp::Failed:
            fail(policy, failed);
            if (policy.serverTcpFailureEnds)
                return false;
            break;
        }
    }
    if (m_c.rbClient->isChecked() && !m_outlet.writeToServer(payload, policy.cause)) {
        fail(policy, failed);
        if (policy.clientTcpFailureEnds)
            return false;
    }
    return true;
}

SendEngine::Tcp SendEngine::sendTcpServer(const QByteArray &payload, Cause cause)
{
    if (m_c.lbTCPClient->count() == 0)
        return Tcp::NoClients;
    const bool written = m_c.cbBroadcast->isChecked()
                             ? m_outlet.writeToAllClients(payload, cause)
                             : m_outlet.writeToSelectedClient(payload, cause);
    return written ? Tcp::Sent : Tcp::Failed;
}

void SendEngine::mmReceiveKeyPress(char key)
{
    const QByteArray payload(1, key);
    if (sendTyped(payload))
        appendTyped(m_typed.decode(payload)); // a double-byte character shows whole
    else
        m_typed.reset(); // a byte that was not sent begins no character
}

bool SendEngine::sendTyped(const QByteArray &payload)
{
    const FailurePolicy policy;
    if (!checkBound(policy))
        return false;
    if (m_c.rbServer->isChecked()) {
        switch (sendTcpServer(payload, Cause::Keystroke)) {
        case Tcp::NoClients:
            m_alerts.warning(kNoClients);
            return false;
        case Tcp::Failed:
            m_alerts.warning(kTcpFailed);
            return false;
        case Tcp::Sent:
            return true;
        }
    }
    if (m_c.rbClient->isChecked()) {
        if (m_outlet.writeToServer(payload, Cause::Keystroke))
            return true;
        m_alerts.warning(kTcpFailed);
    }
    return false;
}

void SendEngine::mmReceiveUDPKeyPress(char key)
{
    const FailurePolicy policy;
    if (!checkBound(policy))
        return;
    if (!m_outlet.sendUdp(QByteArray(1, key), Cause::Keystroke))
        m_alerts.warning(Outlet::kUdpFailed);
}

void SendEngine::btnClearSendClick()
{
    m_c.mmSendData->clear();
    m_c.mmSendData->setFocus();
}
