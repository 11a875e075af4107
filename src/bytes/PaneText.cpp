#include "bytes/PaneText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace PaneText {

namespace {

constexpr quint64 kOnes = 0x0101010101010101ULL;

// Whether any of the eight bytes is below n (n <= 128), exactly: without a byte
// below n no subtraction borrows.
bool anyBelow(quint64 word, quint64 n)
{
    return ((word - kOnes * n) & ~word & (kOnes * 0x80)) != 0;
}

// The first CR or LF from p on, or end. Lines in a flood are short, so this looks
// at eight bytes at a time where memchr per kind of break would pay its call twice
// per line.
const char *nextBreak(const char *p, const char *end)
{
    for (;;) {
        for (quint64 word; end - p >= 8; p += 8) {
            std::memcpy(&word, p, sizeof word);
            if (anyBelow(word, '\r' + 1))
                break;
        }
        // Eight bytes with a control character among them, or the last few.
        for (const char *stop = p + std::min<std::ptrdiff_t>(8, end - p); p < stop; ++p) {
            if (*p == '\r' || *p == '\n')
                return p;
        }
        if (p == end)
            return end;
    }
}

} // namespace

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
        const char *brk = nextBreak(p, end);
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

// Every CR is followed by an LF and every LF follows a CR: each break found must be
// a CR with its LF, which is then passed over.
bool isNormalised(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    const char *end = bytes.data() + bytes.size();
    for (const char *p = nextBreak(bytes.data(), end); p < end; p = nextBreak(p + 2, end)) {
        if (*p != '\r' || p + 1 == end || p[1] != '\n')
            return false;
    }
    return true;
}

} // namespace PaneText
