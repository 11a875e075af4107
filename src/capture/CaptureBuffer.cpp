/*
 * Moves the gathered bytes into a larger block, freeing the old one only after the copy.
 */
#include "capture/CaptureBuffer.h"

#include <new>

CaptureBuffer::~CaptureBuffer()
{
    release();
}

void CaptureBuffer::grow(qsizetype n)
{
    // Rounds up to whole units: if kAlign were 4096, 5000 would give 8192.
    const size_t capacity = size_t((n + kAlign - 1) / kAlign * kAlign);
    auto *bigger = static_cast<char *>(::operator new(capacity, std::align_val_t(kAlign)));
    if (m_size > 0)
        std::memcpy(bigger, m_data, size_t(m_size));
    release();
    m_data = bigger;
    m_capacity = qsizetype(capacity);
}

void CaptureBuffer::release()
{
    // Memory from an aligned new must be freed with the same alignment.
    if (m_data)
        ::operator delete(m_data, std::align_val_t(kAlign));
    m_data = nullptr;
}
