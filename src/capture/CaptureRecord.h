#pragma once

#include "net/Traffic.h"

// One entry of the capture's queue, copied as it is; the bytes of a Bytes record
// follow it in the queue.
struct CaptureRecord {
    enum class Kind : quint8 {
        Bytes,     // bytes in or out, `size` of them follow
        Lost,      // TCP bytes the queue had no room for: the stream moves on by `size`
        Lifecycle, // a TCP connection opened or ended
        OpenFile,  // the next numbered file starts
        CloseFile, // the file ends whole
    };
    Kind kind = Kind::Bytes;
    Direction direction = Direction::In;
    Side side = Side::Tcp;
    Cause cause = Cause::Arrival;
    Lifecycle what = Lifecycle::Accepted;
    Connection connection;
    qint64 time = 0; // monotonic nanoseconds
    qint64 size = 0;
};
