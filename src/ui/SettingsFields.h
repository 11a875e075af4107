/*
 * Lets callers read and set the window's values by name through SettingsValues, without knowing
 * which kind of control holds each one. The constructor takes the controls and binds them; current
 * and show then work on those bindings.
 */
#pragma once

#include "controls/BindingEdits.h"
#include "settings/ListEntries.h"
#include "settings/SettingsValues.h"

#include <QHash>
#include <functional>

class CheckGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class RadioGroup;
class WindowGeometry;
enum class ClientIO;

// The window's stored values: each name read from its control at every call and
// shown by assigning the control as a user action would (its handlers run).
class SettingsFields : public SettingsValues {
public:
    // The constructor copies these pointers into closures without checking them, so each must be
    // set beforehand, and the controls must outlive the bindings.
    struct Controls : BindingEdits {
        PerEntry<QCheckBox *> cb{};
        PerEntry<QLineEdit *> edt{};
        RadioGroup *rgSendOption = nullptr;
        CheckGroup *cgClientIO = nullptr;
        RadioGroup *rgInboundUDP = nullptr;
        RadioGroup *rgInboundTCP = nullptr;
        QCheckBox *cbAutoClear = nullptr;
        QCheckBox *cbHexDisplay = nullptr;
    };

    SettingsFields(const Controls &c, WindowGeometry &geometry);

    SettingsValue current(const QString &name) const override;
    void show(const QString &name, const SettingsValue &value) override;

private:
    // For a given name, show expects the type that current returns.
    struct Field {
        std::function<SettingsValue()> current;
        std::function<void(const SettingsValue &)> show;
    };
    void add(const QString &name, Field field);
    const Field &field(const QString &name) const;

    void text(const QString &name, QLineEdit *edit);
    void check(const QString &name, QCheckBox *box);
    void radio(const QString &name, QRadioButton *button);
    void item(const QString &name, RadioGroup *group);
    void clientIO(const QString &name, CheckGroup *group, ClientIO item);
    void number(const QString &name, std::function<int()> get, std::function<void(int)> set);

    // Filled during construction and only read afterwards.
    QHash<QString, Field> m_fields;
};
