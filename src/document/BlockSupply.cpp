/*
 * Prepares and frees memory blocks on a worker thread that shares two lists with its callers under
 * one mutex. Callers set a target, take ready blocks and hand back dropped ones; the worker sleeps
 * until a block is missing, something was dropped or it must stop.
 */
#include "document/BlockSupply.h"

#include "platform/Memory.h"

#include <new>

void BlockSupply::Unmap::operator()(char *block) const
{
    Memory::release(block, size);
}

BlockSupply::Block BlockSupply::make(qsizetype size)
{
    char *block = Memory::allocate(size);
    if (!block)
        throw std::bad_alloc();
    Memory::prefault(block, block + size);
    return Block(block, Unmap{size});
}

BlockSupply::BlockSupply(qsizetype blockSize) : m_blockSize(blockSize), m_thread([this] { run(); })
{
}

// The worker is joined before the lists are destroyed, so blocks still in them are freed on the
// destroying thread.
BlockSupply::~BlockSupply()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

// Doesn't wake the worker: refilling waits for the next keepReady() or release(). A null result
// means the caller must make its own block.
BlockSupply::Block BlockSupply::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ready.empty())
        return Block(nullptr, Unmap{m_blockSize});
    Block b = std::move(m_ready.back());
    m_ready.pop_back();
    return b;
}

void BlockSupply::keepReady(int count)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted = count;
        wake = int(m_ready.size()) < m_wanted;
    }
    if (wake)
        m_wake.notify_one();
}

void BlockSupply::release(std::vector<Block> &blocks)
{
    if (blocks.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Block &b : blocks)
            m_dropped.push_back(std::move(b));
    }
    blocks.clear();
    m_wake.notify_one();
}

void BlockSupply::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return m_stopping || !m_dropped.empty() || int(m_ready.size()) < m_wanted;
        });
        if (m_stopping)
            return;
        // The work itself outside the lock: the writer may take a block meanwhile.
        std::vector<Block> dropped;
        dropped.swap(m_dropped);
        // At most one block is made per round: with 3 wanted and 1 ready, two rounds run, and
        // blocks dropped meanwhile are freed between them.
        const bool make = int(m_ready.size()) < m_wanted;
        lock.unlock();
        dropped.clear();
        Block made(nullptr, Unmap{m_blockSize});
        bool failed = false;
        try {
            if (make)
                made = BlockSupply::make(m_blockSize);
        } catch (const std::bad_alloc &) {
            failed = true; // the writer makes its own, and meets the failure itself
        }
        lock.lock();
        if (made)
            m_ready.push_back(std::move(made));
        // Lowers the target to what is ready, or the wait would return at once and retry
        // endlessly; the next keepReady() sets it anew.
        if (failed)
            m_wanted = int(m_ready.size());
    }
}
