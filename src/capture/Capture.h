#pragma once

#include "net/Traffic.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class Alerts;
class CaptureWriter;

// Where a capture's files end and how many stay.
struct CaptureFiles {
    static constexpr qint64 kDefaultSizeLimit = qint64(1) << 30;
    qint64 sizeLimit = kDefaultSizeLimit; // bytes a file at most; 0: no limit
    int count = 0;                        // files kept, the newest; 0: all
};

// A sink of the traffic that records it into pcapng files that packet analysers
// read: every byte in or out on both sides, every connection's start and end.
//
// A capture runs from start() to stop(). Its files follow the bridge's sessions: one
// opens when the bridge binds (or at start() when it is bound already) and closes
// whole when it unbinds, so binding again starts the next numbered file; a file that
// reaches the size limit gives way to the next one too, and with a count of files the
// oldest go. A file that cannot be written stops the capture with one box; the relay
// goes on.
//
// Stopping does not wait for the disk: the writer finishes the file on its own thread
// while this one goes on, and a capture started meanwhile writes after it. Only the
// end of this object waits until every file is whole.
class Capture : public QObject, public TrafficSink {
    Q_OBJECT
public:
    struct OpenConnection {
        Connection connection;
        Lifecycle opened; // Accepted or Connected
    };

    static constexpr qint64 kDefaultFileLimit = CaptureFiles::kDefaultSizeLimit;
    using Files = CaptureFiles;

    explicit Capture(Alerts &alerts, QObject *parent = nullptr);
    // Closes the file whole.
    ~Capture() override;

    // Starts recording into `path`, the next files numbered after it. A capture
    // already running is stopped first.
    void start(const QString &path, const Files &files = {});
    void stop();
    bool running() const { return m_writer != nullptr; }
    // A stopped capture's writer is still writing out its last file.
    bool finishing() const { return !m_finishing.empty(); }
    // The file being written, or the one named at start before the first opens.
    QString fileName() const { return m_file; }

    // The bridge bound, with these connections already open (their handshakes are
    // written now) / unbound.
    void sessionStarted(const QList<OpenConnection> &open);
    void sessionEnded();

    void traffic(const TrafficEvent &event) override;
    void lifecycle(const ConnectionEvent &event) override;
    bool behind() const override;

signals:
    // Started, stopped, failed or moved on to another file.
    void changed();
    // The writer has taken a queue that made it behind(): arrivals held back may go on.
    void caughtUp();
    // A stopped capture's last file is whole.
    void finished();

private:
    void failed(const QString &message);
    // The running writer finishes on its own thread, and goes once it has.
    void retire();
    void reap(quint64 generation);

    struct Finishing {
        quint64 generation;
        std::unique_ptr<CaptureWriter> writer;
    };
    Alerts &m_alerts;
    std::unique_ptr<CaptureWriter> m_writer; // of m_generation
    std::vector<Finishing> m_finishing;
    bool m_inSession = false;
    QString m_file;
    quint64 m_generation = 0;
};
