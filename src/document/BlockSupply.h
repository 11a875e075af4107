#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Blocks of memory for a document's chunks, made ready with their pages touched,
// and dropped blocks given back, on a thread of its own: the thread that writes
// into them never waits on the kernel for a first touch or an unmap.
class BlockSupply {
public:
    // A block mapped for itself alone, so that dropping it gives its pages back.
    struct Unmap {
        qsizetype size;
        void operator()(char *block) const;
    };
    using Block = std::unique_ptr<char[], Unmap>;
    // Made on the caller's thread, pages touched.
    static Block make(qsizetype size);

    explicit BlockSupply(qsizetype blockSize);
    ~BlockSupply();
    BlockSupply(const BlockSupply &) = delete;
    BlockSupply &operator=(const BlockSupply &) = delete;

    // A ready block, or null when none is ready yet.
    Block take();
    // Keeps `count` blocks ready from now on.
    void keepReady(int count);
    // Takes the blocks, to be given back off the caller's thread.
    void release(std::vector<Block> &blocks);

private:
    void run();

    const qsizetype m_blockSize;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Block> m_ready;
    std::vector<Block> m_dropped;
    int m_wanted = 0;
    bool m_stopping = false;
    std::thread m_thread; // last: started once the rest is made
};
