#include "support/core/BridgeProcess.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

BridgeProcess::BridgeProcess()
{
    m_process.setProgram(qEnvironmentVariable("LARKSPAN_BRIDGE"));
#ifdef Q_OS_WIN
    // terminate() presses Ctrl+C in the console the bridge shares with the test; the
    // test lets it pass with a handler of its own (ignoring it outright would be
    // inherited by every bridge started after).
    static const bool swallowing =
        SetConsoleCtrlHandler([](DWORD event) -> BOOL { return event == CTRL_C_EVENT; }, TRUE);
    Q_UNUSED(swallowing);
#endif
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

BridgeProcess::~BridgeProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool BridgeProcess::start(const QStringList &arguments)
{
#ifdef Q_OS_WIN
    // No signal asks for a report on Windows: one comes every second.
    m_process.setArguments(arguments + QStringList{"--json", "--stats", "1"});
#else
    m_process.setArguments(arguments + QStringList{"--json", "--stats", "0"});
#endif
    m_process.start();
    return m_process.waitForStarted(5000);
}

bool BridgeProcess::run(const QStringList &arguments, int ms)
{
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForFinished(ms);
}

void BridgeProcess::readLines()
{
    m_out += m_process.readAllStandardOutput();
    for (qsizetype end; (end = m_out.indexOf('\n')) >= 0; m_out.remove(0, end + 1))
        m_lines << QJsonDocument::fromJson(m_out.left(end)).object();
}

QJsonObject BridgeProcess::stats()
{
    const qsizetype before = m_lines.size();
#ifndef Q_OS_WIN
    ::kill(pid_t(m_process.processId()), SIGUSR1);
#endif
    if (!QTest::qWaitFor([&] { return m_lines.size() > before; }))
        return {};
    return m_lines.last();
}

bool BridgeProcess::statsReach(const char *key, qint64 value)
{
    return QTest::qWaitFor([&] { return stats().value(QLatin1String(key)).toInteger() >= value; });
}

bool BridgeProcess::terminate()
{
#ifdef Q_OS_WIN
    // Ctrl+C, as a user presses it in the console. (A break sent to a process group
    // of the bridge's own would be more exact, but Wine does not deliver that.)
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
#else
    ::kill(pid_t(m_process.processId()), SIGTERM);
#endif
    if (!m_process.waitForFinished(10000))
        return false;
    readLines();
    return true;
}

QJsonObject BridgeProcess::lastStats() const
{
    return m_lines.isEmpty() ? QJsonObject() : m_lines.last();
}

QStringList BridgeProcess::errorLines()
{
    m_err += m_process.readAllStandardError();
    // A Windows console program ends its lines with CR LF.
    QStringList lines = QString::fromUtf8(m_err)
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

quint16 BridgeProcess::freeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

quint16 BridgeProcess::freeUdpPort()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress)
               ? probe.localPort()
               : 0;
}
