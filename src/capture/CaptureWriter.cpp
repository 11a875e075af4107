#include "capture/CaptureWriter.h"

#include "platform/FileLimits.h"
#include "platform/SocketCalls.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace {
// The thread is woken when a chunk is full, else it looks every kTurnMs.
constexpr unsigned long kTurnMs = 100;
// Blocks gathered before a write.
constexpr qsizetype kWriteEvery = 4 << 20;
// The part of the file short of a direct unit waits at most this long.
constexpr qint64 kFlushMs = 500;
// Once a second the file is looked for where it was made.
constexpr qint64 kCheckMs = 1000;
// How long a full queue holds up the thread that pushes, at most once per turn, and
// how long the relay holds its arrivals back for a writer that has fallen behind.
constexpr qint64 kWaitForRoomMs = 2000;
// Headers, comment and acknowledgements that come with a packet's payload, at most.
constexpr qint64 kPacketRoom = 512;
} // namespace

void CaptureWriter::Done::set()
{
    QMutexLocker lock(&m_mutex);
    m_done = true;
    m_set.wakeAll();
}

void CaptureWriter::Done::wait() const
{
    QMutexLocker lock(&m_mutex);
    while (!m_done)
        m_set.wait(&m_mutex);
}

CaptureWriter::CaptureWriter(const Files &files, qint64 wallAtStart, qint64 monoAtStart,
                             Reports reports, std::vector<std::shared_ptr<const Done>> after)
    : m_files(files), m_wallAtStart(wallAtStart), m_monoAtStart(monoAtStart),
      m_reports(std::move(reports)), m_after(std::move(after)),
      m_encoder(wallAtStart, monoAtStart, &SocketCalls::sourceAddressToward)
{
    ignoreFileSizeSignal();
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("capture writer"));
    m_thread->start();
}

CaptureWriter::~CaptureWriter()
{
    finish();
    m_thread->wait();
}

void CaptureWriter::finish()
{
    QMutexLocker lock(&m_mutex);
    m_stopping = true;
    m_wake.wakeOne();
}

namespace {
// "name_TAG.suffix" of "name.suffix".
QString tagged(const QString &path, const QString &tag)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return stem + QLatin1Char('_') + tag +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}
} // namespace

QString CaptureWriter::numbered(const QString &path, int number)
{
    return number <= 1 ? path
                       : tagged(path, QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')));
}

QString CaptureWriter::ringed(const QString &path, int number, const QDateTime &start)
{
    return tagged(path, QStringLiteral("%1_%2")
                            .arg(number, 5, 10, QLatin1Char('0'))
                            .arg(start.toString(QStringLiteral("yyyyMMddHHmmss"))));
}

CaptureWriter::Chunk *CaptureWriter::nextChunk()
{
    std::unique_ptr<Chunk> chunk;
    if (!m_spare.empty()) {
        chunk = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        // The thread is behind and has none ready: this one is new memory after all.
        chunk = std::make_unique<Chunk>();
    }
    m_queue.push_back(std::move(chunk));
    return m_queue.back().get();
}

void CaptureWriter::push(const CaptureRecord &given, QByteArrayView bytes)
{
    if (m_failed.loadRelaxed())
        return;
    CaptureRecord record = given;
    QMutexLocker lock(&m_mutex);
    const auto full = [&] { return m_queuedPayload + bytes.size() > kQueueLimit; };
    // The relay's traffic never waits here: it holds its arrivals back before the queue
    // is full, and a wait here would hold up the window and, for datagrams, lose them
    // from the relay in the system's buffer instead.
    const bool relayed = record.cause == Cause::Arrival || record.cause == Cause::Relayed;
    if (record.kind == CaptureRecord::Kind::Bytes && !relayed && full() && !m_dropping) {
        // The window's own sends in a burst the thread has not caught up with yet: wait
        // a little for room rather than lose packets, but never for a disk that does
        // not answer.
        QDeadlineTimer deadline(kWaitForRoomMs);
        m_urgent = true;
        m_wake.wakeOne();
        while (full() && !m_stopping && !m_failed.loadRelaxed())
            if (!m_room.wait(&m_mutex, deadline)) {
                m_dropping = true;
                break;
            }
    }
    if (record.kind == CaptureRecord::Kind::Bytes && full()) {
        record.kind = CaptureRecord::Kind::Lost;
        record.size = bytes.size();
        bytes = {};
    }
    const bool control = record.kind == CaptureRecord::Kind::OpenFile ||
                         record.kind == CaptureRecord::Kind::CloseFile;
    bool filled = false;
    // Bytes longer than a chunk go as several records, one after the other.
    do {
        const QByteArrayView piece =
            bytes.first(std::min<qsizetype>(bytes.size(), Chunk::kSize - qsizetype(sizeof record)));
        const qsizetype need = qsizetype(sizeof record) + piece.size();
        Chunk *chunk = m_queue.empty() ? nullptr : m_queue.back().get();
        if (!chunk || Chunk::kSize - chunk->used < need) {
            filled = filled || chunk;
            chunk = nextChunk();
        }
        if (record.kind == CaptureRecord::Kind::Bytes)
            record.size = piece.size();
        std::memcpy(chunk->data.get() + chunk->used, &record, sizeof record);
        if (!piece.isEmpty())
            std::memcpy(chunk->data.get() + chunk->used + sizeof record, piece.data(),
                        size_t(piece.size()));
        chunk->used += need;
        m_queuedPayload += piece.size();
        bytes = bytes.sliced(piece.size());
    } while (!bytes.isEmpty());
    if (m_queuedPayload >= kBehindAt && !m_behindSince.loadRelaxed()) {
        m_behindSince.storeRelaxed(std::max<qint64>(1, Traffic::now() / 1000000));
        filled = true;
    }
    if (control || filled) {
        m_urgent = true;
        m_wake.wakeOne();
    }
}

bool CaptureWriter::behind() const
{
    const qint64 since = m_behindSince.loadRelaxed();
    return since && !m_failed.loadRelaxed() && Traffic::now() / 1000000 - since < kWaitForRoomMs;
}

void CaptureWriter::run()
{
    std::vector<std::unique_ptr<Chunk>> taken;
    recycle(taken); // the first chunks ready
    // An earlier capture still finishing its file: what comes meanwhile waits in the
    // queue, and the relay holds back once it is behind.
    for (const auto &earlier : m_after)
        earlier->wait();
    for (;;) {
        bool stopping = false;
        bool wasBehind = false;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_urgent && !m_stopping)
                m_wake.wait(&m_mutex, kTurnMs);
            m_urgent = false;
            taken.swap(m_queue);
            m_ahead =
                std::max(m_ahead, std::min(2 * qsizetype(taken.size()) + kSpareAhead, kMostChunks));
            m_queuedPayload = 0;
            wasBehind = m_behindSince.fetchAndStoreRelaxed(0) != 0;
            m_dropping = false;
            stopping = m_stopping;
            m_room.wakeAll();
        }
        if (wasBehind && m_reports.caughtUp)
            m_reports.caughtUp();
        for (const auto &chunk : taken) {
            const char *data = chunk->data.get();
            for (qsizetype at = 0; at < chunk->used;) {
                CaptureRecord record;
                std::memcpy(&record, data + at, sizeof record);
                at += sizeof record;
                const qsizetype size = record.kind == CaptureRecord::Kind::Bytes ? record.size : 0;
                handle(record, QByteArrayView(data + at, size));
                at += size;
            }
        }
        writeOut(m_flushed.isValid() && m_flushed.elapsed() >= kFlushMs);
        checkFileThere();
        if (stopping) {
            closeFile();
            m_done->set();
            if (m_reports.finished)
                m_reports.finished();
            return;
        }
        recycle(taken);
    }
}

// Chunks go back to be filled again, and a few more are made ready, touched here, so
// that the thread that pushes writes into memory it has already been given.
void CaptureWriter::recycle(std::vector<std::unique_ptr<Chunk>> &taken)
{
    for (auto &chunk : taken)
        if (!chunk->touched)
            chunk->touch();
    qsizetype ready = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (auto &chunk : taken) {
            chunk->used = 0;
            if (qsizetype(m_spare.size()) < kMostChunks)
                m_spare.push_back(std::move(chunk));
        }
        ready = qsizetype(m_spare.size());
    }
    taken.clear(); // what was not kept
    std::vector<std::unique_ptr<Chunk>> made;
    while (ready + qsizetype(made.size()) < m_ahead) {
        made.push_back(std::make_unique<Chunk>());
        made.back()->touch();
    }
    if (made.empty())
        return;
    QMutexLocker lock(&m_mutex);
    for (auto &chunk : made)
        m_spare.push_back(std::move(chunk));
}

void CaptureWriter::handle(const CaptureRecord &record, QByteArrayView bytes)
{
    if (m_failed.loadRelaxed())
        return;
    switch (record.kind) {
    case CaptureRecord::Kind::OpenFile:
        openNext(record.time);
        return;
    case CaptureRecord::Kind::CloseFile:
        closeFile();
        return;
    case CaptureRecord::Kind::Lost:
        if (record.side == Side::Udp)
            m_encoder.countDropped();
        break;
    default:
        break;
    }
    if (!m_file.isOpen())
        return;
    // A large write goes one packet's worth at a time, so that a file passes its limit
    // by one packet at most.
    qsizetype at = 0;
    do {
        const QByteArrayView piece =
            bytes.sliced(at, std::min<qsizetype>(PcapngEncoder::kMaxSegment, bytes.size() - at));
        at += piece.size();
        if (!rotateBefore(piece.size(), record.time))
            return;
        m_encoder.add(record, piece, m_out);
        m_bounds.append(m_good + m_out.size());
        if (m_out.size() >= kWriteEvery && !writeOut(false))
            return;
    } while (at < bytes.size());
}

bool CaptureWriter::rotateBefore(qsizetype payload, qint64 time)
{
    // The next numbered file before this one passes the limit, once it holds a packet.
    const qint64 held = m_good + m_out.size();
    if (m_files.sizeLimit <= 0 || held <= m_headerSize ||
        held + payload + kPacketRoom <= m_files.sizeLimit)
        return true;
    closeFile();
    if (!m_failed.loadRelaxed())
        openNext(time);
    return m_file.isOpen();
}

void CaptureWriter::openNext(qint64 time)
{
    if (m_file.isOpen())
        closeFile();
    if (m_failed.loadRelaxed())
        return;
    ++m_number;
    if (m_files.count > 0) {
        dropOldest();
        const QDateTime start =
            QDateTime::fromMSecsSinceEpoch((m_wallAtStart + (time - m_monoAtStart)) / 1000000);
        if (!openFile(ringed(m_files.path, m_number, start)))
            return;
        m_ring.append(m_file.fileName());
    } else if (!openFile(numbered(m_files.path, m_number))) {
        return;
    }
    m_direct = setDirectWrites(m_file.handle(), true);
    m_good = 0;
    m_tailOnDisk = 0;
    m_out.resize(0);
    m_out.reserve(kWriteEvery + (qsizetype(1) << 20));
    m_bounds.clear();
    m_encoder.header(m_out);
    m_headerSize = m_out.size();
    m_bounds.append(m_out.size());
    m_encoder.reopen(m_out, time);
    m_bounds.append(m_out.size());
    m_checked.start();
    if (writeOut(true) && m_reports.opened)
        m_reports.opened(m_file.fileName());
}

bool CaptureWriter::openFile(const QString &name)
{
    m_file.setFileName(name);
    // For the owner only: a capture holds whatever the devices said.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered, owner)) {
        fail(QStringLiteral("无法创建流量记录文件“%1”：%2。记录已停止。")
                 .arg(name, m_file.errorString()));
        return false;
    }
    // A file that was there keeps its rights when it is truncated. Not a device or a
    // pipe, and not where the file is another user's to decide.
    if (QFileInfo(name).isFile())
        m_file.setPermissions(owner);
    return true;
}

// Makes room for the next file of the ring: the oldest of this writer's go.
void CaptureWriter::dropOldest()
{
    while (m_ring.size() >= m_files.count)
        QFile::remove(m_ring.takeFirst());
}

void CaptureWriter::closeFile()
{
    if (!m_file.isOpen())
        return;
    m_encoder.trailer(m_out);
    m_bounds.append(m_good + m_out.size());
    if (writeOut(true))
        m_file.close();
}

bool CaptureWriter::writeOut(bool all)
{
    if (!m_file.isOpen())
        return true;
    const qsizetype units =
        m_direct ? m_out.size() / CaptureBuffer::kAlign * CaptureBuffer::kAlign : m_out.size();
    if (units > 0) {
        if (!writeAt(units))
            return false;
        m_good += units;
        m_out.removeFront(units);
        m_tailOnDisk = 0;
        // The last whole block before what is left stays: a failure cuts back to it.
        qsizetype passed = 0;
        while (passed + 1 < m_bounds.size() && m_bounds[passed + 1] <= m_good)
            ++passed;
        m_bounds.remove(0, passed);
    }
    if (m_out.size() == m_tailOnDisk) {
        m_flushed.invalidate();
        return true;
    }
    if (!all) {
        if (!m_flushed.isValid())
            m_flushed.start();
        return true;
    }
    // The part short of a unit goes through the cache; it stays gathered, and the next
    // direct write starts with it again at the same place.
    setDirectWrites(m_file.handle(), false);
    if (!writeAt(m_out.size()))
        return false;
    m_file.seek(m_good);
    if (m_direct)
        setDirectWrites(m_file.handle(), true);
    m_tailOnDisk = m_out.size();
    m_flushed.invalidate();
    return true;
}

// Writes the first `length` bytes of m_out at their place in the file. A direct write
// that the file system refuses is made again through the cache, which then stays: that
// one says what is really wrong, if anything is.
bool CaptureWriter::writeAt(qsizetype length)
{
    qint64 written = m_file.write(m_out.constData(), length);
    if (written != length && m_direct) {
        m_direct = false;
        setDirectWrites(m_file.handle(), false);
        const qint64 landed = std::max<qint64>(0, written);
        m_file.seek(m_good + landed);
        const qint64 more = m_file.write(m_out.constData() + landed, length - landed);
        written = more < 0 ? landed : landed + more;
    }
    if (written == length)
        return true;
    // What reached the file is kept up to its last whole block: readers then see a
    // file that simply ends there.
    const QString why = m_file.errorString();
    const qint64 landed = m_file.size();
    qint64 whole = 0;
    for (const qint64 bound : std::as_const(m_bounds))
        if (bound <= landed)
            whole = bound;
    m_file.resize(whole);
    m_file.close();
    m_out.resize(0);
    m_tailOnDisk = 0;
    m_bounds.clear();
    fail(QStringLiteral("写入流量记录文件“%1”失败：%2。记录已停止，此前记录的内容已保存。")
             .arg(m_file.fileName(), why));
    return false;
}

void CaptureWriter::checkFileThere()
{
    if (!m_file.isOpen() || m_checked.elapsed() < kCheckMs)
        return;
    m_checked.start();
    if (QFileInfo::exists(m_file.fileName()))
        return;
    m_file.close();
    fail(QStringLiteral("流量记录文件“%1”已不存在（所在文件夹可能已被删除），记录已停止。")
             .arg(m_file.fileName()));
}

void CaptureWriter::fail(const QString &message)
{
    if (m_failed.fetchAndStoreRelaxed(1))
        return;
    if (m_reports.failed)
        m_reports.failed(message);
}
