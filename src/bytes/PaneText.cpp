#include "bytes/PaneText.h"

#include <QtAlgorithms>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PaneText {

namespace {

// Bit k set where byte k of the sixteen from p is a CR, and where it is an LF.
struct Breaks {
    quint32 cr;
    quint32 lf;
};

Breaks breaksIn16(const char *p)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return {quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))),
            quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))};
#else
    Breaks b{0, 0};
    for (int k = 0; k < 16; ++k) {
        b.cr |= quint32(p[k] == '\r') << k;
        b.lf |= quint32(p[k] == '\n') << k;
    }
    return b;
#endif
}

// The first CR or LF from p on, or end. Lines in a flood are short: sixteen bytes
// are looked at in one step, where memchr for each kind of break would pay its call
// twice per line.
const char *nextBreak(const char *p, const char *end)
{
    for (; end - p >= 16; p += 16) {
        const Breaks b = breaksIn16(p);
        if (const quint32 any = b.cr | b.lf)
            return p + qCountTrailingZeroBits(any);
    }
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n')
            return p;
    }
    return end;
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

bool isNormalised(QByteArrayView bytes)
{
    bool pendingCR = false;
    return continuesNormalised(bytes, pendingCR) && !pendingCR;
}

// The LFs of sixteen bytes sit exactly one place after their CRs: checked without a
// branch per line.
bool continuesNormalised(QByteArrayView piece, bool &pendingCR)
{
    const char *p = piece.data();
    qsizetype n = piece.size();
    quint32 carry = pendingCR ? 1 : 0; // a CR that ended the last sixteen
    for (; n >= 16; p += 16, n -= 16) {
        const Breaks b = breaksIn16(p);
        if (b.lf != (((b.cr << 1) | carry) & 0xFFFF))
            return false;
        carry = b.cr >> 15;
    }
    for (qsizetype k = 0; k < n; ++k) {
        if ((p[k] == '\n') != (carry != 0))
            return false;
        carry = p[k] == '\r';
    }
    pendingCR = carry != 0;
    return true;
}

} // namespace PaneText
