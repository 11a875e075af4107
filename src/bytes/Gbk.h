#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// Every text payload travels in the GBK code page: the one place that converts.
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
};

} // namespace Gbk
