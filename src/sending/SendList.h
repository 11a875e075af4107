#pragma once

#include "ui/MainControls.h"

#include <QObject>
#include <functional>

class SettingsStore;

// The twenty stored entries: entry k (1 ... 20) is cb<k>, edt<k>, btn<k>, pi<k>.
class SendList : public QObject {
    Q_OBJECT
public:
    SendList(const MainControls &c, SettingsStore &store, std::function<int()> copyNumber,
             QObject *parent = nullptr);

    static bool IsHexText(const QString &text);
    bool IsHexText(int entry) const;

    void edtChange(int entry);
    void cbClick(int entry);

private:
    const MainControls &m_c;
    SettingsStore &m_store;
    std::function<int()> m_copyNumber;
};
