// GBK text both ways. Bytes -> text -> bytes gives the bytes back wherever they
// decoded cleanly; text -> bytes -> text -> bytes is stable after one round; and the
// stream decoder gives the same text whatever the pieces the bytes arrive in.
#include "FuzzCheck.h"
#include "bytes/Gbk.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses where the stream is cut; the rest is the payload.
    const unsigned cut = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const QString text = Gbk::decode(bytes);
    if (!text.contains(QChar::ReplacementCharacter)) {
        // A lead byte at the very end is a character still waiting for its trail.
        const QByteArray again = Gbk::encode(text);
        const bool waiting = !bytes.isEmpty() && uchar(bytes.back()) >= 0x81 &&
                             uchar(bytes.back()) <= 0xFE && again == bytes.chopped(1);
        FUZZ_CHECK(again == bytes || waiting);
    }

    // Pieces of 1 to 16 bytes, sized by the cut byte's bits in turn.
    Gbk::StreamDecoder stream;
    QString pieced;
    for (qsizetype at = 0, turn = 0; at < bytes.size(); ++turn) {
        const qsizetype len = 1 + ((cut >> (turn % 5)) & 0x0F);
        pieced += stream.decode(bytes.mid(at, len));
        at += len;
    }
    if (!text.contains(QChar::ReplacementCharacter))
        FUZZ_CHECK(pieced == text);

    // The same bytes read as UTF-16 text (surrogates and unassigned code points too).
    const QString typed(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    const QByteArray encoded = Gbk::encode(typed);
    FUZZ_CHECK(!encoded.isEmpty() || typed.isEmpty());
    FUZZ_CHECK(Gbk::encode(Gbk::decode(encoded)) == encoded);
    return 0;
}
