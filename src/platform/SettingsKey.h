#pragma once

#include <QSettings>
#include <QString>
#include <optional>

// One open settings key for the length of one operation: opened on construction,
// closed (and flushed) on destruction. Paths use '/' between key names.
class SettingsKey {
public:
    explicit SettingsKey(const QString &path);

    // False when the store cannot be read or written; the caller skips the group.
    bool isOpen() const;

    // nullopt when missing or not a 32-bit integer.
    std::optional<qint32> readInteger(const QString &name) const;
    // Any non-zero integer is true; nullopt as for readInteger.
    std::optional<bool> readBool(const QString &name) const;
    // A missing value reads as the empty text; nullopt when the value is not a text.
    std::optional<QString> readText(const QString &name) const;

    void writeInteger(const QString &name, qint32 value);
    void writeBool(const QString &name, bool value);
    void writeText(const QString &name, const QString &value);

    static const char *organization();
    static const char *application();

private:
    QSettings m_settings;
};
