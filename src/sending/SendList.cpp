#include "sending/SendList.h"

#include "bytes/HexCodec.h"
#include "controls/Assign.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLineEdit>

SendList::SendList(const Controls &c, SettingsStore &store, std::function<int()> copyNumber,
                   QObject *parent)
    : QObject(parent), m_c(c), m_store(store), m_copyNumber(std::move(copyNumber))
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
    m_store.SaveSendListEntry(m_copyNumber(), entry);
}

void SendList::cbClick(int entry)
{
    m_store.SaveSendListEntry(m_copyNumber(), entry);
}
