#pragma once

#include "capture/CaptureBuffer.h"
#include "capture/CaptureRecord.h"
#include "capture/PcapngEncoder.h"

#include <QAtomicInteger>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class QDateTime;
class QThread;

// Writes the capture's files on a thread of its own, so the relay's thread never waits
// for a write: records are queued under a lock into chunks of a megabyte that the
// thread has touched before (so the relay never pays for the first write to new
// memory), and the thread takes the queue when a chunk is full, or every tenth of a
// second, turns it into blocks, writes them and gives the chunks back.
//
// The queue holds at most kQueueLimit bytes of payload. Short of that, from kBehindAt
// on, the writer is behind() until the thread takes the queue (two seconds at most),
// and the relay leaves its arrivals where they are meanwhile (in their TCP connection,
// in the system's buffer for datagrams while it has room): a flood slows to the disk's
// pace without holding up the window.
// What the relay carries never waits here: should it still find the queue full, it is
// not written. The window's own sends that find it full wait up to two seconds for the
// thread to take it first. What is not written is counted as dropped for a datagram,
// and leaves a gap in its stream for TCP bytes (readers show the segment as not
// captured).
//
// Where the file system allows, the blocks go straight to the disk (direct writes, in
// whole units from an aligned buffer), so the capture neither copies every byte once
// more into the page cache nor floods it; a last part short of a unit is written
// through the cache at least twice a second and again with what follows it.
//
// A file that reaches the size limit is closed and the next numbered one opened:
// "name.pcapng", then "name_00002.pcapng" and so on. With a count of files, the files
// form a ring, as dumpcap's do: each name carries its number and the time it started
// ("name_00001_20261218094107.pcapng"), and the oldest file of this writer is deleted
// as a new one would pass the count. Files are made for the owner only: they hold
// whatever the devices said. A write that fails leaves the file cut back to its last
// whole block, stops the writer and reports once.
//
// finish() asks the thread to write what is queued and close the file; it does not
// wait. A writer started while an earlier one still finishes waits for it before it
// opens its first file, so the two never write at once.
class CaptureWriter {
public:
    struct Reports {
        // All run on the writer's thread.
        std::function<void(const QString &path)> opened;
        std::function<void(const QString &message)> failed;
        // The thread has taken a queue that had made it behind().
        std::function<void()> caughtUp;
        // The last file is closed and the thread about to end.
        std::function<void()> finished;
    };
    struct Files {
        QString path;
        qint64 sizeLimit = 0; // bytes a file at most; 0: no limit
        int count = 0;        // files kept, the newest; 0: all
    };
    // Set once a writer's thread has closed its last file.
    class Done {
    public:
        void set();
        void wait() const;

    private:
        mutable QMutex m_mutex;
        mutable QWaitCondition m_set;
        bool m_done = false;
    };

    static constexpr qint64 kQueueLimit = qint64(64) << 20;
    // Room left for what the relay reads before it looks again (at most a turn of
    // arrivals, in and out: 4 MB) and for the window's sends.
    static constexpr qint64 kBehindAt = kQueueLimit - (qint64(8) << 20);

    // Waits for the writers in `after` to be done before it opens a file.
    CaptureWriter(const Files &files, qint64 wallAtStart, qint64 monoAtStart, Reports reports,
                  std::vector<std::shared_ptr<const Done>> after = {});
    // Writes what is queued, closes the file whole and ends the thread, waiting for it.
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter &) = delete;
    CaptureWriter &operator=(const CaptureWriter &) = delete;

    // From the thread that owns the writer; `bytes` is copied.
    void push(const CaptureRecord &record, QByteArrayView bytes = {});
    // From any thread: kBehindAt is queued and the thread has not taken it yet, for two
    // seconds at most (a disk that does not answer holds nothing up for longer). Never
    // once the writer has failed.
    bool behind() const;
    // The thread writes what is queued, closes the file and ends; nothing is pushed
    // after this. Does not wait.
    void finish();
    std::shared_ptr<const Done> done() const { return m_done; }

    // The file of a given number: the name itself first, then numbered before its suffix.
    static QString numbered(const QString &path, int number);
    // A file of a ring: numbered, with its start (local time), always.
    static QString ringed(const QString &path, int number, const QDateTime &start);

private:
    void run();
    void handle(const CaptureRecord &record, QByteArrayView bytes);
    // False when the file could not be changed: the capture has failed.
    bool rotateBefore(qsizetype payload, qint64 time);
    void openNext(qint64 time);
    bool openFile(const QString &name);
    void dropOldest();
    void closeFile();
    // Writes the whole units of what is gathered, and with `all` the rest too.
    bool writeOut(bool all);
    bool writeAt(qsizetype length);
    void checkFileThere();
    void fail(const QString &message);

    // A piece of the queue: records, each followed by its bytes.
    struct Chunk {
        static constexpr qsizetype kSize = qsizetype(1) << 20;
        std::unique_ptr<char[]> data{new char[kSize]};
        qsizetype used = 0;
        bool touched = false;
        void touch()
        {
            std::memset(data.get(), 0, size_t(kSize));
            touched = true;
        }
    };
    // Chunks made ready ahead: a few, and twice as many as the largest queue taken so
    // far, up to what a full queue holds (memory touched for the first time costs far
    // more than copying into it, so the pushing thread must not be the one to do it).
    // Chunks are kept, never given back, while the capture runs.
    static constexpr qsizetype kSpareAhead = 4;
    static constexpr qsizetype kMostChunks = kQueueLimit / Chunk::kSize + kSpareAhead;
    qsizetype m_ahead = kSpareAhead; // the writer thread's own
    // Under m_mutex: the next chunk to fill, from the ready ones if there are any.
    Chunk *nextChunk();
    void recycle(std::vector<std::unique_ptr<Chunk>> &taken);

    // Shared with the pushing thread, under m_mutex.
    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_room;   // the thread has taken the queue
    bool m_dropping = false; // a wait for room gave up: no more waits until it is taken
    std::vector<std::unique_ptr<Chunk>> m_queue; // in order; the last one is being filled
    std::vector<std::unique_ptr<Chunk>> m_spare;
    qint64 m_queuedPayload = 0;
    bool m_urgent = false; // woken: the thread takes the queue without waiting
    bool m_stopping = false;
    QAtomicInteger<int> m_failed = 0;
    // When it fell behind, monotonic milliseconds (0: it is not); set under m_mutex,
    // read without it.
    QAtomicInteger<qint64> m_behindSince = 0;

    // The writer thread's own.
    const Files m_files;
    const qint64 m_wallAtStart;
    const qint64 m_monoAtStart;
    const Reports m_reports;
    const std::vector<std::shared_ptr<const Done>> m_after;
    const std::shared_ptr<Done> m_done = std::make_shared<Done>();
    QStringList m_ring; // the ring's files on disk, oldest first
    PcapngEncoder m_encoder;
    QFile m_file;
    int m_number = 0;
    bool m_direct = false;      // the file takes direct writes
    qint64 m_good = 0;          // bytes of the file before m_out's first
    qint64 m_headerSize = 0;    // what every file holds before its first packet
    CaptureBuffer m_out;        // blocks not yet written in whole units
    QList<qint64> m_bounds;     // file offsets where whole blocks end, from the last before m_good
    qsizetype m_tailOnDisk = 0; // of m_out, what is in the file through the cache
    QElapsedTimer m_flushed;    // since a part short of a unit has waited
    QElapsedTimer m_checked;
    std::unique_ptr<QThread> m_thread;
};
