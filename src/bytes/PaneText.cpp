#include "bytes/PaneText.h"

#include <cstring>

namespace PaneText {

QByteArray cutAtZero(const QByteArray &bytes)
{
    const void *zero = std::memchr(bytes.constData(), 0, size_t(bytes.size()));
    if (!zero)
        return bytes;
    return bytes.left(static_cast<const char *>(zero) - bytes.constData());
}

QByteArray normaliseLineBreaks(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8 + 2);
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        const char c = *p++;
        if (c != '\r' && c != '\n') {
            out.append(c);
            continue;
        }
        // A break is one CR or LF, joined with the other kind if it follows at once.
        const char partner = c == '\r' ? '\n' : '\r';
        if (p < end && *p == partner)
            ++p;
        out.append("\r\n", 2);
    }
    return out;
}

// Every CR is followed by an LF and every LF follows a CR. Searched with memchr,
// which skips the long runs without line breaks that floods are made of.
bool isNormalised(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const char *end = data + bytes.size();
    for (const char *p = data;
         (p = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)))); ++p) {
        if (p + 1 >= end || p[1] != '\n')
            return false;
    }
    for (const char *p = data;
         (p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)))); ++p) {
        if (p == data || p[-1] != '\r')
            return false;
    }
    return true;
}

} // namespace PaneText
