#pragma once

#include "controls/ListEntries.h"

#include <QObject>
#include <functional>

class QCheckBox;
class QLineEdit;
class SettingsStore;

// The twenty stored entries: entry k (1 ... 20) is cb<k>, edt<k>, btn<k>, pi<k>.
class SendList : public QObject {
    Q_OBJECT
public:
    struct Controls {
        PerEntry<QCheckBox *> cb{};
        PerEntry<QLineEdit *> edt{};
    };

    SendList(const Controls &c, SettingsStore &store, std::function<int()> copyNumber,
             QObject *parent = nullptr);

    static bool IsHexText(const QString &text);
    bool IsHexText(int entry) const;

    void edtChange(int entry);
    void cbClick(int entry);

private:
    const Controls m_c;
    SettingsStore &m_store;
    std::function<int()> m_copyNumber;
};
