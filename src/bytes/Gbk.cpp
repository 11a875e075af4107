/*
 * Converts between UTF-16 and GBK by one of two routes picked at build time: the Gbk936 table on
 * Windows, Qt's converter elsewhere. encode() and decode() treat each call as complete, while
 * StreamDecoder carries an unfinished character over. Call its reset() before the bytes of another
 * stream, or a leftover byte joins them.
 */
#include "bytes/Gbk.h"

#include "bytes/Gbk936.h"

#include <QStringEncoder>

namespace Gbk {

#ifdef Q_OS_WIN
QByteArray encode(QStringView text)
{
    return Gbk936::encode(text);
}

QString decode(const QByteArray &bytes)
{
    return Gbk936::decode(bytes);
}

StreamDecoder::StreamDecoder() = default;

QString StreamDecoder::decode(const QByteArray &piece)
{
    return Gbk936::decode(piece, &m_held);
}

void StreamDecoder::reset()
{
    m_held = -1;
}
#else

QByteArray encode(QStringView text)
{
    // QStringEncoder writes a replacement for unmappable characters; GBK tools
    // conventionally show '?', so encode character by character only on failure.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError())
        return out;

    out.clear();
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A whole surrogate pair is tried as one character, so it yields one '?' and not two; a
        // lone surrogate is tried by itself.
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView one = text.mid(i, pair ? 2 : 1);
        // A fresh encoder each time, so that hasError() speaks for this character alone.
        QStringEncoder single("GBK", QStringConverter::Flag::Stateless);
        const QByteArray bytes = single.encode(one);
        out += single.hasError() ? QByteArray("?") : bytes;
        if (pair)
            ++i;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

StreamDecoder::StreamDecoder() : m_decoder("GBK")
{
}

QString StreamDecoder::decode(const QByteArray &piece)
{
    return m_decoder.decode(piece);
}

void StreamDecoder::reset()
{
    m_decoder.resetState();
}

#endif

} // namespace Gbk
