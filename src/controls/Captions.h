#pragma once

#include <QString>

// Captions that carry the program's state, so the subsystems compare them, and
// texts that more than one place shows.
namespace Captions {
inline const QString kCaption = QStringLiteral("Larkspan V3.1");
// btnActivate: the binding state.
inline const QString kUnbound = QStringLiteral("绑  定");
inline const QString kBound = QStringLiteral("取消绑定");
// btnStopDisplay: whether arrivals are shown.
inline const QString kShowing = QStringLiteral("停止显示接收");
inline const QString kStopped = QStringLiteral("继续显示接收");
// The binding panel's title and the status text while unbound.
inline const QString kUnboundTitle = QStringLiteral("绑定-没有绑定");
inline const QString kWaiting = QStringLiteral("等待绑定");
// btnList: what its next click does to the left column.
inline const QString kHideLeft = QStringLiteral("隐藏");
inline const QString kExpandLeft = QStringLiteral("扩展");
inline const QString kListLeft = QStringLiteral("列表");
// btnArray: the arrangement its next click gives the receive panes.
inline const QString kTwoColumns = QStringLiteral("两列显示");
inline const QString kTwoRows = QStringLiteral("两行显示");
// The hint of btnDesktop: the window mode.
inline const QString kNormalWindow = QStringLiteral("普通窗体");
inline const QString kTopmostWindow = QStringLiteral("始终显示在最前端");
} // namespace Captions
