#include "bytes/PaneText.h"

#include <cstring>

namespace PaneText {

QByteArray cutAtZero(const QByteArray &bytes)
{
    const qsizetype kept = beforeZero(bytes).size();
    return kept == bytes.size() ? bytes : bytes.left(kept);
}

QByteArrayView beforeZero(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return bytes; // its data may be null, which memchr must not get
    const void *zero = std::memchr(bytes.data(), 0, size_t(bytes.size()));
    return zero ? bytes.first(static_cast<const char *>(zero) - bytes.data()) : bytes;
}

QByteArray normaliseLineBreaks(const QByteArray &bytes)
{
    QByteArray out(2 * bytes.size(), Qt::Uninitialized);
    out.truncate(normaliseLineBreaksInto(bytes, out.data()) - out.constData());
    return out;
}

char *normaliseLineBreaksInto(QByteArrayView bytes, char *out)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end) {
        // Runs without a line break, what floods are mostly made of, go in one copy.
        const char *brk = p;
        while (brk < end && *brk != '\r' && *brk != '\n')
            ++brk;
        std::memcpy(out, p, size_t(brk - p));
        out += brk - p;
        if (brk == end)
            break;
        const char c = *brk;
        p = brk + 1;
        // A break is one CR or LF, joined with the other kind if it follows at once.
        const char partner = c == '\r' ? '\n' : '\r';
        if (p < end && *p == partner)
            ++p;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

// Every CR is followed by an LF and every LF follows a CR. Searched with memchr,
// which skips the long runs without line breaks that floods are made of.
bool isNormalised(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    const char *data = bytes.data();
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
