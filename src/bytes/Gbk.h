#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// Every text payload travels in the GBK code page: the one place that converts. Qt's
// converter (ICU) where Qt has one; the Windows build, whose Qt has no ICU, reads and
// writes code page 936 from a table of our own with the same results (Gbk936.h).
namespace Gbk {

// Characters GBK cannot hold become '?'.
QByteArray encode(QStringView text);
QString decode(const QByteArray &bytes);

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
