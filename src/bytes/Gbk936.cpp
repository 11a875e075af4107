/*
 * Converts code page 936 with one table for both directions: decode() looks pairs up in it, and
 * encode() uses a reverse table that pairsOf() derives from it on first use. The only state that
 * passes between calls is the lead byte in the caller's `held`.
 */
#include "bytes/Gbk936.h"

#include <vector>

namespace Gbk936 {

namespace {

constexpr char16_t kEuro = 0x20AC;
constexpr char16_t kLastByte = 0xF8F5; // what 0xFF reads as

char16_t pair(uchar lead, uchar trail)
{
    // Keeps the index inside the lead's row; the lead itself must already be 0x81 to 0xFE. With
    // 191 trails to a row, 0x81 0x40 is entry 0 and 0x82 0x40 is entry 191.
    if (trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return 0;
    return kPairs[(lead - 0x81) * kTrails + (trail - 0x40)];
}

// Each character's pair, made once from the table: 0 where GBK has none.
const std::vector<quint16> &pairsOf()
{
    static const std::vector<quint16> made = [] {
        // One entry for each UTF-16 unit, so encode() can index it without a range check.
        std::vector<quint16> of(0x10000, 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (const char16_t u = pair(uchar(lead), uchar(trail)); u && !of[u])
                    of[u] = quint16(lead << 8 | trail);
        return of;
    }();
    return made;
}

} // namespace

QByteArray encode(QStringView text)
{
    const std::vector<quint16> &of = pairsOf();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // The single-byte characters are settled before the table is asked, so they stay one byte
        // even if a pair reads as the same character.
        if (u < 0x80) {
            out += char(u);
        } else if (u == kEuro) {
            out += char(0x80);
        } else if (u == kLastByte) {
            out += char(0xFF);
        } else if (of[u]) {
            out += char(of[u] >> 8);
            out += char(of[u] & 0xFF);
        } else {
            out += '?';
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
    }
    return out;
}

QString decode(QByteArrayView bytes, int *held)
{
    QString out;
    // Each byte adds at most one character, and a held lead byte can add one more.
    out.reserve(bytes.size() + 1);
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    int lead = held ? *held : -1;
    if (held)
        *held = -1;
    for (;;) {
        if (lead < 0) {
            if (i == n)
                break;
            const uchar b = p[i++];
            if (b < 0x80)
                out += QChar(b);
            else if (b == 0x80)
                out += QChar(kEuro);
            else if (b == 0xFF)
                out += QChar(kLastByte);
            else
                lead = b;
            continue;
        }
        if (i == n) {
            if (held)
                *held = lead;
            break;
        }
        // The index moves on only when the pair is a character: 0x81 0x20 gives U+FFFD, then 0x20
        // is read afresh as a space.
        const char16_t u = pair(uchar(lead), p[i]);
        lead = -1;
        if (u) {
            out += QChar(u);
            ++i;
        } else {
            out += QChar::ReplacementCharacter; // the byte after it is read again
        }
    }
    return out;
}

} // namespace Gbk936
