#pragma once

#include <QString>
#include <variant>

// One stored value: an integer, a switch or a text.
using SettingsValue = std::variant<qint32, bool, QString>;

// How the host reads and shows each stored value, by its stored name. The window
// reads and assigns its controls at every call; a name it does not know is a
// programming error.
class SettingsValues {
public:
    virtual ~SettingsValues() = default;
    // The value now, of the type the name is stored as.
    virtual SettingsValue current(const QString &name) const = 0;
    // A loaded value, shown with the consequences of a user action.
    virtual void show(const QString &name, const SettingsValue &value) = 0;
};
