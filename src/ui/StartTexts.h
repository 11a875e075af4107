#pragma once

#include "ui/MainControls.h"

#include <QString>

class QWidget;

namespace StartTexts {
inline const QString kCaption = QStringLiteral("Larkspan V3.1");
inline const QString kUnbound = QStringLiteral("绑  定");
inline const QString kBound = QStringLiteral("取消绑定");
inline const QString kShowing = QStringLiteral("停止显示接收");
inline const QString kStopped = QStringLiteral("继续显示接收");
} // namespace StartTexts

// The captions, items, texts and hints that the window shows after start.
void setStartTexts(QWidget *form, MainControls &c);
