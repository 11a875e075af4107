#pragma once

#include <QString>

// A system-wide object held by one live process at most, free again however
// its holder ends: flock on a file in the user's runtime folder, a named mutex
// on Windows. Held until this object is destroyed (in the program: until exit).
class InstanceLock {
public:
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Tries to take ownership without waiting.
    enum class Outcome { Taken, HeldElsewhere, Failed };
    Outcome tryAcquire();

    static QString lockFilePath(const QString &name);

private:
    QString m_name;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
    bool m_taken = false;
#else
    int m_fd = -1;
#endif
};
