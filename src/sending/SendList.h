#pragma once

#include "net/Traffic.h"
#include "settings/ListEntries.h"

#include <QObject>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class SendEngine;
class SettingsStore;

// The twenty stored entries: entry k (1 ... 20) is cb<k>, edt<k>, btn<k>, pi<k>;
// each handler of a family takes the entry number.
class SendList : public QObject {
    Q_OBJECT
public:
    struct Controls {
        PerEntry<QCheckBox *> cb{};
        PerEntry<QLineEdit *> edt{};
        QPlainTextEdit *mmSendData = nullptr;
        QCheckBox *cbSendHex = nullptr;
        QCheckBox *cbCycleSend = nullptr;
    };

    SendList(const Controls &c, SettingsStore &store, SendEngine &engine, QTimer &tmCycleSend,
             std::function<int()> copyNumber, QObject *parent = nullptr);

    static bool IsHexText(const QString &text);
    bool IsHexText(int entry) const;

    void edtChange(int entry);
    void cbClick(int entry);
    void btnClick(int entry);
    void piClick(int entry);

    // Sends entry k as the send button would, with the list's own rules: the cut
    // text, the send area made to show the entry, cycle send switched off before
    // every refusal or failure, and every failure ending the send.
    void SendListEntry(int entry, Cause cause = Cause::ListEntry);

    // The send area and its hex box show entry k, text untrimmed.
    void showInSendArea(int entry);
    // The first entry after `after` (wrapping from 20 to 1) whose text is not
    // exactly empty; 0 when every entry is empty.
    int nextFilledEntry(int after) const;

private:
    void switchCycleSendOff();

    const Controls m_c;
    SettingsStore &m_store;
    SendEngine &m_engine;
    QTimer &m_tmCycleSend;
    std::function<int()> m_copyNumber;
};
