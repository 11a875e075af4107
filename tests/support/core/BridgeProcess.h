#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// larkspan-bridge as a process of its own (the path in $LARKSPAN_BRIDGE), with its
// counters read as JSON lines and its standard error kept.
class BridgeProcess {
public:
    BridgeProcess();
    ~BridgeProcess();

    // Starts it with `arguments` plus "--json --stats 0" (on Windows "--stats 1").
    [[nodiscard]] bool start(const QStringList &arguments);
    // Runs it to its end with exactly `arguments`; false when it does not end.
    [[nodiscard]] bool run(const QStringList &arguments, int ms = 10000);
    // The counters now (SIGUSR1, then its next line; on Windows the next line); empty
    // when none came.
    QJsonObject stats();
    // Waits until `key` of the counters reaches `value`.
    [[nodiscard]] bool statsReach(const char *key, qint64 value);
    // SIGTERM, then waits for its end.
    [[nodiscard]] bool terminate();
    // The last line of counters printed (after terminate(): the final one).
    QJsonObject lastStats() const;

    int exitCode() const { return m_process.exitCode(); }
    // What it wrote to standard error so far, line by line.
    QStringList errorLines();
    QProcess &process() { return m_process; }

    // Ports that were free a moment ago.
    static quint16 freeTcpPort();
    static quint16 freeUdpPort();

private:
    void readLines();
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
    QList<QJsonObject> m_lines;
};
