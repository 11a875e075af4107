#include "sending/SendList.h"

#include "settings/SettingsStore.h"
#include "ui/Assign.h"

#include <QCheckBox>
#include <QLineEdit>

SendList::SendList(const MainControls &c, SettingsStore &store, std::function<int()> copyNumber,
                   QObject *parent)
    : QObject(parent), m_c(c), m_store(store), m_copyNumber(std::move(copyNumber))
{
}

bool SendList::IsHexText(const QString &text)
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool hex =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f') || u == ' ';
        if (!hex)
            return false;
    }
    return true;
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
