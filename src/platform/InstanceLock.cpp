#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QMutex>
#include <QSet>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

InstanceLock::InstanceLock(const QString &name) : m_name(name)
{
}

QString InstanceLock::lockFilePath(const QString &name)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(QString::fromLocal8Bit(runtime)).filePath(name);
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).filePath(name);
#else
    // Per user, so that users on one machine never share copy numbers.
    return QDir(QDir::tempPath()).filePath(name + QLatin1Char('-') + QString::number(getuid()));
#endif
}

#ifdef Q_OS_WIN

namespace {

// A mutex is its owner thread's to take again, where a second lock on a file fails:
// the names this process holds answer for it.
QMutex heldHereGuard;
QSet<QString> heldHere;

} // namespace

InstanceLock::~InstanceLock()
{
    if (m_taken) {
        ReleaseMutex(m_handle);
        const QMutexLocker locker(&heldHereGuard);
        heldHere.remove(m_name);
    }
    if (m_handle)
        CloseHandle(m_handle);
}

InstanceLock::Outcome InstanceLock::tryAcquire()
{
    if (m_taken)
        return Outcome::Taken;
    const QMutexLocker locker(&heldHereGuard);
    if (heldHere.contains(m_name))
        return Outcome::HeldElsewhere;
    if (!m_handle)
        m_handle = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
    if (!m_handle)
        return Outcome::Failed;
    switch (WaitForSingleObject(m_handle, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // its holder ended without letting go
        m_taken = true;
        heldHere.insert(m_name);
        return Outcome::Taken;
    case WAIT_TIMEOUT:
        return Outcome::HeldElsewhere;
    default:
        return Outcome::Failed;
    }
}

#else

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Outcome InstanceLock::tryAcquire()
{
    if (m_fd < 0) {
        const QByteArray path = QFile::encodeName(lockFilePath(m_name));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    if (m_fd < 0)
        return Outcome::Failed;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return Outcome::Taken;
    return errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
}

#endif
