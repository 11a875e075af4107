/*
 * Stores list entries as they are edited and sends a chosen one through the send engine. A send
 * first passes the binding check, then shows the entry in the send area and hands its cut text to
 * the engine, which reports failures through the policy built here. Entries count from 1 while the
 * control arrays start at 0, so each access subtracts one.
 */
#include "sending/SendList.h"

#include "bytes/HexCodec.h"
#include "controls/Assign.h"
#include "sending/SendEngine.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

SendList::SendList(const Controls &c, SettingsStore &store, SendEngine &engine, QTimer &tmCycleSend,
                   std::function<int()> copyNumber, QObject *parent)
    : QObject(parent), m_c(c), m_store(store), m_engine(engine), m_tmCycleSend(tmCycleSend),
      m_copyNumber(std::move(copyNumber))
{
}

bool SendList::IsHexText(const QString &text)
{
    return HexCodec::isHexText(text);
}

bool SendList::IsHexText(int entry) const
{
    return IsHexText(m_c.edt[entry - 1]->text());
}

void SendList::edtChange(int entry)
{
    // The flag is only ever cleared automatically, never set.
    if (!IsHexText(entry))
        Assign::checked(m_c.cb[entry - 1], false);
    // Saved after the flag may have been cleared, because the store writes text and flag together
    // and the pair has to match.
    m_store.SaveSendListEntry(m_copyNumber(), entry);
}

void SendList::cbClick(int entry)
{
    m_store.SaveSendListEntry(m_copyNumber(), entry);
}

void SendList::btnClick(int entry)
{
    SendListEntry(entry);
}

void SendList::piClick(int entry)
{
    // The entry's flag stays as it is; the change handler clears it if need be.
    Assign::text(m_c.edt[entry - 1], m_engine.sendAreaText());
}

void SendList::switchCycleSendOff()
{
    Assign::checked(m_c.cbCycleSend, false);
    m_tmCycleSend.stop();
}

void SendList::showInSendArea(int entry)
{
    Assign::checked(m_c.cbSendHex, m_c.cb[entry - 1]->isChecked());
    m_c.mmSendData->setPlainText(m_c.edt[entry - 1]->text());
}

void SendList::SendListEntry(int entry, Cause cause)
{
    SendEngine::FailurePolicy policy;
    policy.cause = cause;
    policy.stop = [this] { switchCycleSendOff(); };
    policy.serverTcpFailureEnds = true;
    policy.clientTcpFailureEnds = true;
    if (!m_engine.checkBound(policy))
        return; // the send area stays as it was
    const QString text = m_c.edt[entry - 1]->text();
    showInSendArea(entry);
    // showInSendArea has just set this box from the entry's flag, so the entry's own mode decides.
    m_engine.SendText(SendEngine::CutText(text), m_c.cbSendHex->isChecked(), policy);
}

int SendList::nextFilledEntry(int after) const
{
    for (int step = 1; step <= kListEntries; ++step) {
        // After 20, step 1 gives 20 % 20 + 1 = 1. After 5, the steps run from 6 round to 5 itself,
        // so a lone filled entry is found again.
        const int entry = (after + step - 1) % kListEntries + 1;
        if (!m_c.edt[entry - 1]->text().isEmpty())
            return entry;
    }
    return 0;
}
