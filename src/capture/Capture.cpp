#include "capture/Capture.h"

#include "capture/CaptureWriter.h"
#include "platform/Alerts.h"

#include <QDateTime>

Capture::Capture(Alerts &alerts, QObject *parent) : QObject(parent), m_alerts(alerts)
{
}

// Each writer's destructor waits until its file is whole.
Capture::~Capture() = default;

void Capture::start(const QString &path, const Files &files)
{
    retire();
    m_inSession = false;
    m_file = path;
    // The wall clock read once: every later time is a step on the monotonic clock
    // from here, so no time in the file ever goes back.
    const qint64 mono = Traffic::now();
    const qint64 wall = QDateTime::currentMSecsSinceEpoch() * 1000000;
    CaptureWriter::Reports reports;
    // Told on the writer's thread, handled on this one while this object lives, and
    // only while that writer's capture is the last one started.
    const quint64 generation = ++m_generation;
    reports.opened = [this, generation](const QString &file) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, file] {
                if (generation != m_generation || !m_writer)
                    return;
                m_file = file;
                emit changed();
            },
            Qt::QueuedConnection);
    };
    reports.failed = [this, generation](const QString &message) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, message] {
                if (generation == m_generation)
                    failed(message);
            },
            Qt::QueuedConnection);
    };
    reports.caughtUp = [this] {
        QMetaObject::invokeMethod(this, &Capture::caughtUp, Qt::QueuedConnection);
    };
    reports.finished = [this, generation] {
        QMetaObject::invokeMethod(
            this, [this, generation] { reap(generation); }, Qt::QueuedConnection);
    };
    std::vector<std::shared_ptr<const CaptureWriter::Done>> earlier;
    for (const Finishing &f : m_finishing)
        earlier.push_back(f.writer->done());
    m_writer = std::make_unique<CaptureWriter>(
        CaptureWriter::Files{path, files.sizeLimit, files.count}, wall, mono, reports, earlier);
    emit changed();
}

void Capture::stop()
{
    if (!m_writer)
        return;
    retire();
    m_inSession = false;
    emit changed();
}

void Capture::retire()
{
    if (!m_writer)
        return;
    m_writer->finish();
    m_finishing.push_back({m_generation, std::move(m_writer)});
}

void Capture::reap(quint64 generation)
{
    for (auto it = m_finishing.begin(); it != m_finishing.end(); ++it)
        if (it->generation == generation) {
            m_finishing.erase(it); // its thread has ended or is about to: a short wait
            emit finished();
            return;
        }
}

void Capture::sessionStarted(const QList<OpenConnection> &open)
{
    if (!m_writer || m_inSession)
        return;
    m_inSession = true;
    CaptureRecord record;
    record.kind = CaptureRecord::Kind::OpenFile;
    record.time = Traffic::now();
    m_writer->push(record);
    record.kind = CaptureRecord::Kind::Lifecycle;
    for (const OpenConnection &c : open) {
        record.what = c.opened;
        record.connection = c.connection;
        m_writer->push(record);
    }
}

void Capture::sessionEnded()
{
    if (!m_writer || !m_inSession)
        return;
    m_inSession = false;
    CaptureRecord record;
    record.kind = CaptureRecord::Kind::CloseFile;
    record.time = Traffic::now();
    m_writer->push(record);
}

void Capture::traffic(const TrafficEvent &event)
{
    if (!m_inSession)
        return;
    CaptureRecord record;
    record.direction = event.direction;
    record.side = event.side;
    record.cause = event.cause;
    record.connection = event.connection;
    record.time = event.time;
    m_writer->push(record, event.bytes);
}

void Capture::lifecycle(const ConnectionEvent &event)
{
    if (!m_inSession)
        return;
    CaptureRecord record;
    record.kind = CaptureRecord::Kind::Lifecycle;
    record.what = event.what;
    record.connection = event.connection;
    record.time = event.time;
    m_writer->push(record);
}

bool Capture::behind() const
{
    return m_inSession && m_writer->behind();
}

void Capture::failed(const QString &message)
{
    // Also when the user stopped it meanwhile: the file is not what it was meant to be.
    if (m_writer) {
        retire();
        m_inSession = false;
        emit changed();
    }
    m_alerts.show(Alerts::Kind::Warning, message, [] {}); // nothing waits for it
}
