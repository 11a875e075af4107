#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <functional>

// Every text payload travels in the GBK code page: the one place that converts. Qt's
// converter (ICU) where Qt has one; the Windows build, whose Qt has no ICU, reads and
// writes code page 936 from a table of our own with the same results (Gbk936.h).
namespace Gbk {

// Characters GBK cannot hold become '?'.
QByteArray encode(QStringView text);
QString decode(const QByteArray &bytes);
// Each double-byte sequence of one lead byte as decode gives it on its own: `each`
// gets every trail byte 0x40 to 0xFE (not 0x7F) with its text.
void decodeRow(uchar lead, const std::function<void(uchar trail, QStringView text)> &each);

// For data that arrives in pieces: a character split across two pieces is kept
// until its second byte arrives.
class StreamDecoder {
public:
    StreamDecoder();
    QString decode(const QByteArray &piece);
    void reset();

private:
    QStringDecoder m_decoder;
    int m_held = -1; // the table's lead byte waiting for its trail
};

} // namespace Gbk
