#pragma once

#include "settings/ListEntries.h"
#include "settings/SettingsValues.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class SettingsKey;

// The per-copy settings tree. Every operation opens the key it needs, reads or
// writes, and closes it again. Values are read from and shown through the host's
// SettingsValues, by their stored names, in the order the tree keeps them.
class SettingsStore {
public:
    explicit SettingsStore(SettingsValues &values);
    ~SettingsStore();

    void WriteDefaultSettings(int copy);
    // False when a value is missing or mistyped; the values after it are not read.
    bool LoadSettings(int copy);
    // The role, the binding texts and the forwarding options as stored, shown without
    // writing anything: for a reader that is not the copy itself. False when nothing
    // is stored for the copy or a value is missing or mistyped.
    bool PeekBindingAndIO(int copy);
    void SaveWindowSettings(int copy);
    void SaveBindingSettings(int copy);
    void SaveSendListEntry(int copy, int entry); // entry 1 ... 20
    void SaveIOSettings(int copy);

    // True when anything is stored for the copy: a load that fails then fails on values
    // the user had, not on a first start.
    bool HasStoredSettings(int copy);
    // The whole store, byte for byte, as it is before a start writes into it; nullopt
    // where the store is no file or cannot be read.
    std::optional<QByteArray> TakeSnapshot();
    // Keeps a snapshot beside the store, under a name the store never reads as its
    // own; the path, or nullopt when it cannot be written.
    std::optional<QString> KeepSnapshot(const QByteArray &snapshot);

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
    // One stored value: its name and what a new copy starts with, which is also
    // the type it is stored as.
    struct Field {
        QString name;
        SettingsValue fallback;
    };
    using Fields = std::vector<Field>;

    void write(SettingsKey &key, const Fields &fields, bool fallbacks) const;
    bool load(const SettingsKey &key, const Fields &fields);

    SettingsValues &m_values;

    // The groups of a copy's tree; the binding group is the role and the texts.
    Fields m_win;
    Fields m_role;
    Fields m_binding;
    Fields m_list; // edt1 ... edt20, then cb1 ... cb20
    Fields m_io;
    bool m_listLoaded = false;
};
