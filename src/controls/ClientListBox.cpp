/*
 * Keeps a list widget and ListedClients in step in both directions. Signals from ListedClients
 * add, remove, clear or select rows, and a selection made in the widget goes back through
 * select(). m_mirroring is raised around the row changes made here, because itemSelectionChanged
 * arrives while they are still running and would otherwise be sent back as the user's choice.
 */
#include "controls/ClientListBox.h"

#include "net/ListedClients.h"

#include <QItemSelectionModel>
#include <QListWidget>

ClientListBox::ClientListBox(QListWidget *lbTCPClient, ListedClients &clients)
    : QObject(lbTCPClient), m_list(lbTCPClient), m_clients(clients)
{
    connect(&clients, &ListedClients::listed, this, &ClientListBox::listed);
    connect(&clients, &ListedClients::unlisted, this, &ClientListBox::unlisted);
    connect(&clients, &ListedClients::cleared, this, [this] {
        m_mirroring = true;
        m_list->clear();
        m_mirroring = false;
    });
    connect(&clients, &ListedClients::selectedByBridge, this, &ClientListBox::selectedByBridge);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ClientListBox::userSelected);
}

QListWidgetItem *ClientListBox::itemOf(quint64 id) const
{
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(Qt::UserRole).toULongLong() == id)
            return m_list->item(row);
    return nullptr;
}

void ClientListBox::listed(quint64 id, const QString &text)
{
    auto *item = new QListWidgetItem(text);
    // The id travels with the entry because row numbers shift when an earlier entry goes.
    item->setData(Qt::UserRole, id);
    m_mirroring = true;
    m_list->addItem(item);
    m_mirroring = false;
}

void ClientListBox::unlisted(quint64 id)
{
    QListWidgetItem *item = itemOf(id);
    if (!item)
        return;
    m_mirroring = true;
    // Qt's view would move the current entry, and with it the selection, to a
    // neighbour; a list box leaves nothing selected when its selected entry goes.
    if (m_list->currentItem() == item)
        m_list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // Deleting the item also takes it out of the list widget, so the flag must still be up here.
    delete item;
    m_mirroring = false;
}

void ClientListBox::selectedByBridge(quint64 id)
{
    m_mirroring = true;
    // An id without a row clears the selection.
    if (QListWidgetItem *item = itemOf(id))
        m_list->setCurrentItem(item);
    else
        m_list->clearSelection();
    m_mirroring = false;
}

void ClientListBox::userSelected()
{
    if (m_mirroring)
        return;
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // An empty selection is sent as id 0.
    m_clients.select(selected.isEmpty() ? 0 : selected.first()->data(Qt::UserRole).toULongLong());
}
