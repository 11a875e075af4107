#pragma once

#include <QString>

// The messages of the senders as a user reads them; tests compare against these
// texts, not against the program's own constants.
namespace SendTexts {
inline const QString kUnboundMessage = QStringLiteral("请先绑定接口");
inline const QString kNotHex = QStringLiteral("含有非16进制数据，不能以16进制模式发送");
inline const QString kNoClients = QStringLiteral(
    "没有已连接的客户端，数据无法发往TCP，\r如果您只需要发往UDP网络，请更改发送设置！");
inline const QString kTcpFailed = QStringLiteral("数据发往TCP网络失败");
inline const QString kUdpFailed = QStringLiteral("数据发往UDP网络失败");
} // namespace SendTexts
