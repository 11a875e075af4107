#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Byte-level rules of the receive pane's content.
namespace PaneText {

// The content is a C-style text: everything from the first zero byte on is dropped.
QByteArray cutAtZero(const QByteArray &bytes);
// The same, without a copy: the part before the first zero byte.
QByteArrayView beforeZero(QByteArrayView bytes);

// Left to right: CR LF and LF CR become CR LF, a lone CR or LF becomes CR LF.
QByteArray normaliseLineBreaks(const QByteArray &bytes);
// The same written to out, which has room for 2 * bytes.size() bytes; returns the
// end of what was written.
char *normaliseLineBreaksInto(QByteArrayView bytes, char *out);

// True when every CR is followed by LF and every LF follows a CR.
bool isNormalised(QByteArrayView bytes);
// The same over a text given in pieces, one call each: `pendingCR` (false before the
// first) carries a CR that ended the last piece, whose LF must start this one. The
// whole is normalised when every call returned true and no CR is pending at the end.
bool continuesNormalised(QByteArrayView piece, bool &pendingCR);

} // namespace PaneText
