/*
 * The functions here are plain byte transforms with no shared state. Text to be sent passes
 * through lines first and its result through hexBytes, so the hex form sees only what precedes the
 * first zero byte.
 */
#include "filesend/FilePayload.h"

#include "bytes/HexCodec.h"

namespace FilePayload {

QByteArray lines(const QByteArray &file)
{
    const qsizetype zero = file.indexOf('\0');
    const qsizetype end = zero < 0 ? file.size() : zero;
    QByteArray out;
    // An LF line grows by one byte, so the spare eighth covers lines averaging eight bytes;
    // shorter ones only cost a reallocation.
    out.reserve(end + end / 8 + 2);
    qsizetype start = 0;
    while (start < end) {
        qsizetype stop = start;
        while (stop < end && file[stop] != '\r' && file[stop] != '\n')
            ++stop;
        out.append(file.constData() + start, stop - start);
        out.append("\r\n", 2);
        // For "a\r\nb", stop moves from 1 to 2 and start becomes 3, so the pair makes no empty
        // line.
        if (stop < end && file[stop] == '\r' && stop + 1 < end && file[stop + 1] == '\n')
            ++stop;
        start = stop + 1;
    }
    return out;
}

std::optional<QByteArray> hexBytes(const QByteArray &lines)
{
    QByteArray out;
    out.reserve(lines.size() / 2);
    int high = -1;
    for (const char ch : lines) {
        if (ch == ' ' || ch == '\r' || ch == '\n')
            continue;
        const int value = HexCodec::digitValue(char16_t(uchar(ch)));
        if (value < 0)
            return std::nullopt;
        if (high < 0) {
            high = value;
        } else {
            out.append(char(high * 16 + value));
            high = -1;
        }
    }
    return out;
}

QByteArray trimmedPreview(const QByteArray &head)
{
    qsizetype start = 0;
    qsizetype end = head.size();
    while (start < end && uchar(head[start]) <= 32)
        ++start;
    while (end > start && uchar(head[end - 1]) <= 32)
        --end;
    // Edge zeros are trimmed before the cut: "\0ab\0c" gives "ab", not nothing.
    const QByteArray text = head.mid(start, end - start);
    const qsizetype zero = text.indexOf('\0');
    return zero < 0 ? text : text.left(zero);
}

} // namespace FilePayload
