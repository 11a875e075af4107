#pragma once

#include "platform/FileLimits.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstring>

// The blocks a capture file gets next: a growing byte buffer whose start is aligned
// for direct writes, so they go from here to the disk without another copy.
class CaptureBuffer {
public:
    static constexpr qsizetype kAlign = qsizetype(kDirectAlign);

    CaptureBuffer() = default;
    ~CaptureBuffer();
    CaptureBuffer(const CaptureBuffer &) = delete;
    CaptureBuffer &operator=(const CaptureBuffer &) = delete;

    char *data() { return m_data; }
    const char *constData() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    void reserve(qsizetype n)
    {
        if (n > m_capacity)
            grow(n);
    }
    // New bytes are not set.
    void resize(qsizetype n)
    {
        if (n > m_capacity)
            grow(std::max(n, 2 * m_capacity));
        m_size = n;
    }
    void append(const void *p, qsizetype n)
    {
        const qsizetype at = m_size;
        resize(at + n);
        if (n)
            std::memcpy(m_data + at, p, size_t(n));
    }
    void append(QByteArrayView v) { append(v.data(), v.size()); }
    void append(char c) { append(&c, 1); }

    // Drops the first n bytes; the rest moves to the start.
    void removeFront(qsizetype n)
    {
        std::memmove(m_data, m_data + n, size_t(m_size - n));
        m_size -= n;
    }

private:
    void grow(qsizetype n);
    void release();

    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
