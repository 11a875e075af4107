/*
 * Keeps entries in the order added and the selection as a row index, so removal has to adjust that
 * index. Signals go out after the state has changed, so a slot that reads the list back sees the
 * new one.
 */
#include "net/ListedClients.h"

QString ListedClients::selected() const
{
    return m_selected >= 0 ? m_entries[m_selected].text : QString();
}

void ListedClients::selectFirstIfNone()
{
    if (m_entries.isEmpty() || m_selected >= 0)
        return;
    m_selected = 0;
    emit selectedByBridge(m_entries[0].id);
}

void ListedClients::add(const QString &entry)
{
    // Ids count up from 1 and are not reset by clear(), so a late selection from the host cannot
    // hit a newer entry.
    const quint64 id = m_nextId++;
    m_entries.append({id, entry});
    emit listed(id, entry);
}

void ListedClients::remove(const QString &entry)
{
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].text != entry)
            continue;
        const quint64 id = m_entries[row].id;
        // With row 3 selected, removing row 1 moves the selection to 2, the same client.
        m_entries.removeAt(row);
        // A list box leaves nothing selected when its selected entry goes.
        if (row == m_selected)
            m_selected = -1;
        else if (row < m_selected)
            --m_selected;
        emit unlisted(id);
        return;
    }
}

void ListedClients::clear()
{
    m_entries.clear();
    m_selected = -1;
    emit cleared();
}

void ListedClients::select(quint64 id)
{
    m_selected = -1;
    for (qsizetype row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].id == id)
            m_selected = row;
}

QStringList ListedClients::entries() const
{
    QStringList texts;
    for (const Entry &e : m_entries)
        texts << e.text;
    return texts;
}

quint64 ListedClients::idAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries[row].id : 0;
}
