#pragma once

#include <QByteArray>

// Byte-level rules of the receive pane's content.
namespace PaneText {

// The content is a C-style text: everything from the first zero byte on is dropped.
QByteArray cutAtZero(const QByteArray &bytes);

// Left to right: CR LF and LF CR become CR LF, a lone CR or LF becomes CR LF.
QByteArray normaliseLineBreaks(const QByteArray &bytes);

// True when every CR is followed by LF and every LF follows a CR.
bool isNormalised(const QByteArray &bytes);

} // namespace PaneText
