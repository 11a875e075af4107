#include "controls/ClientListBox.h"

#include <QItemSelectionModel>
#include <QListWidget>

int ClientListBox::count() const
{
    return m_list->count();
}

QString ClientListBox::selected() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void ClientListBox::selectFirstIfNone()
{
    if (m_list->count() > 0 && m_list->selectedItems().isEmpty())
        m_list->setCurrentRow(0);
}

void ClientListBox::add(const QString &entry)
{
    m_list->addItem(entry);
}

void ClientListBox::remove(const QString &entry)
{
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->text() == entry) {
            // Qt's view would move the current entry, and with it the selection, to a
            // neighbour; a list box leaves nothing selected when its selected entry goes.
            if (row == m_list->currentRow())
                m_list->selectionModel()->setCurrentIndex(QModelIndex(),
                                                          QItemSelectionModel::NoUpdate);
            delete m_list->takeItem(row);
            return;
        }
    }
}

void ClientListBox::clear()
{
    m_list->clear();
}
