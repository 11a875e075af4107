/*
 * Converts bytes to hex text and back. ParseHexText() pairs digits wherever they stand and refuses
 * by returning nullopt; ParseHexDisplay() counts on the three-character groups that
 * FormatHexDisplay() writes and refuses by throwing. The readers share digitValue(), which takes
 * either case, while the display form is written in capitals.
 */
#include "bytes/HexCodec.h"

#include <array>
#include <cstring>

namespace HexCodec {
namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
} // namespace

int digitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isHexText(QStringView text)
{
    for (QChar ch : text) {
        if (ch != QLatin1Char(' ') && digitValue(ch.unicode()) < 0)
            return false;
    }
    return true;
}

char UpcaseHexDigit(char c)
{
    // Only 'a' to 'f' change; a character that is no hex digit has the value -1 and comes back as
    // it was.
    const int v = digitValue(c);
    return v >= 10 ? kDigits[v] : c;
}

// The digits must be checked beforehand, since any other character would count as -1. "FF" gives
// 15 * 16 + 15 = 255 and empty text gives 0; values above 7FFFFFFF do not fit the int.
int HexStrToInt(const QByteArray &digits)
{
    int value = 0;
    for (char c : digits)
        value = value * 16 + digitValue(c);
    return value;
}

std::optional<QByteArray> ParseHexText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 2 + 1);
    int high = -1; // pending first digit of a pair
    for (char c : text) {
        // A space does not end a pair: "41 4 2 43" gives 41 42 43, and "414" gives 41 40.
        if (c == ' ')
            continue;
        const int v = digitValue(UpcaseHexDigit(c));
        if (v < 0)
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.append(char(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) // an odd last digit is the high half of the last byte
        out.append(char(high * 16));
    return out;
}

QByteArray FormatHexDisplay(const QByteArray &payload)
{
    QByteArray out(payload.size() * 3, Qt::Uninitialized);
    FormatHexDisplayInto(payload, out.data());
    return out;
}

char *FormatHexDisplayInto(QByteArrayView payload, char *out)
{
    // Each byte's word as four bytes ("3A  "), stored with one move and overlapped
    // by the next word's: a flood in hex display costs a move per byte.
    static const auto words = [] {
        std::array<std::array<char, 4>, 256> w{};
        for (int b = 0; b < 256; ++b)
            w[size_t(b)] = {kDigits[b >> 4], kDigits[b & 0x0F], ' ', ' '};
        return w;
    }();
    // Without this, `last` would lie before the data and the final copy would still read and
    // write.
    if (payload.isEmpty())
        return out;
    const auto *p = reinterpret_cast<const unsigned char *>(payload.data());
    const auto *last = p + payload.size() - 1;
    // For two bytes the first copy fills places 0 to 3 and the second 3 to 5, so exactly six
    // characters are written.
    for (; p < last; ++p, out += 3)
        std::memcpy(out, words[*p].data(), 4);
    std::memcpy(out, words[*p].data(), 3); // the room ends here
    return out + 3;
}

QByteArray ParseHexDisplay(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 3 + 1);
    // The third character of a group is skipped unread. A final group may be a single digit, which
    // counts as the low half: "4" gives 04 here, where ParseHexText() gives 40.
    for (qsizetype i = 0; i < text.size(); i += 3) {
        const qsizetype n = qMin<qsizetype>(2, text.size() - i);
        int value = 0;
        for (qsizetype j = 0; j < n; ++j) {
            const int v = digitValue(text[i + j]);
            if (v < 0)
                throw ConversionError("'" + text.mid(i, n).toStdString() +
                                      "' is not a valid hexadecimal number");
            value = value * 16 + v;
        }
        out.append(char(value));
    }
    return out;
}

} // namespace HexCodec
