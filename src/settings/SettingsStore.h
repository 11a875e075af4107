#pragma once

#include "ui/MainControls.h"

#include <QString>
#include <optional>

class WindowGeometry;

// The per-copy settings tree. Every operation opens the key it needs, reads or
// writes, and closes it again. Loading assigns controls with the consequences
// of a user action (their handlers run).
class SettingsStore {
public:
    SettingsStore(const MainControls &c, WindowGeometry &geometry) : m_c(c), m_geometry(geometry) {}

    void WriteDefaultSettings(int copy);
    // False when a value is missing or mistyped; the values after it are not read.
    bool LoadSettings(int copy);
    void SaveWindowSettings(int copy);
    void SaveBindingSettings(int copy);
    void SaveSendListEntry(int copy, int entry); // entry 1 ... 20
    void SaveIOSettings(int copy);

    // nullopt when "Counter" is missing or unreadable.
    std::optional<qint32> ReadCopyCounter();
    void IncrementCopyCounter(qint32 counter);
    void ResetCopyCounter();
    // At close: lowers the counter, never below 0.
    void DecrementCopyCounter();
    bool IsCopyInitialized(int copy);

    bool ListLoaded() const { return m_listLoaded; }

    static QString copyKey(int copy);

private:
    const MainControls &m_c;
    WindowGeometry &m_geometry;
    bool m_listLoaded = false;
};
