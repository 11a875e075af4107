#pragma once

#include "net/Traffic.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class Alerts;
class CaptureWriter;

// A sink of the traffic that records it into pcapng files that packet analysers
// read: every byte in or out on both sides, every connection's start and end.
//
// A capture runs from start() to stop(). Its files follow the bridge's sessions: one
// opens when the bridge binds (or at start() when it is bound already) and closes
// whole when it unbinds, so binding again starts the next numbered file; a file that
// reaches the size limit gives way to the next one too. A file that cannot be written
// stops the capture with one box; the relay goes on.
class Capture : public QObject, public TrafficSink {
    Q_OBJECT
public:
    struct OpenConnection {
        Connection connection;
        Lifecycle opened; // Accepted or Connected
    };

    static constexpr qint64 kDefaultFileLimit = qint64(1) << 30;

    explicit Capture(Alerts &alerts, QObject *parent = nullptr);
    // Closes the file whole.
    ~Capture() override;

    // Starts recording into `path`, the next files numbered after it; `fileLimit`
    // bytes a file at most (0: no limit). A capture already running is stopped first.
    void start(const QString &path, qint64 fileLimit = kDefaultFileLimit);
    void stop();
    bool running() const { return m_writer != nullptr; }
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

private:
    void failed(const QString &message);

    Alerts &m_alerts;
    std::unique_ptr<CaptureWriter> m_writer;
    bool m_inSession = false;
    QString m_file;
    quint64 m_generation = 0;
};
