#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <optional>

class QDateTime;

// One open settings key for the length of one operation: opened on construction,
// closed (and flushed) on destruction. Paths use '/' between key names.
class SettingsKey {
public:
    explicit SettingsKey(const QString &path);

    // False when the store cannot be read or written; the caller skips the group.
    bool isOpen() const;
    // True when anything at all is stored below this key.
    bool hasValues() const;

    // nullopt when missing or not a 32-bit integer.
    std::optional<qint32> readInteger(const QString &name) const;
    // Any non-zero integer is true; nullopt as for readInteger.
    std::optional<bool> readBool(const QString &name) const;
    // A missing value reads as the empty text; nullopt when the value is not a text.
    std::optional<QString> readText(const QString &name) const;

    void writeInteger(const QString &name, qint32 value);
    void writeBool(const QString &name, bool value);
    void writeText(const QString &name, const QString &value);

    // The whole store as its file holds it now; in the Windows registry, an export of
    // the key as the registry editor writes one. nullopt when it cannot be read.
    static std::optional<QByteArray> readFile();
    // Writes `content` into keptCopyFolder() under a name of the store's and `at`, one
    // the store never reads as its own; the path, or nullopt when it cannot be written.
    static std::optional<QString> writeBeside(const QByteArray &content, const QDateTime &at);
    // The store file's own folder; on Windows, where no file holds the settings, a
    // folder of the user's own.
    static QString keptCopyFolder();

    static const char *organization();
    static const char *application();

private:
    QSettings m_settings;
};
