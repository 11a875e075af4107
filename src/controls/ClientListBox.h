#pragma once

#include <QObject>

class ListedClients;
class QListWidget;
class QListWidgetItem;

// lbTCPClient as the view of the bridge's client list: it mirrors the entries and the
// selection the bridge makes, and sends the selection the user makes (by mouse, key or
// an assistive tool) back to the bridge by the entry's id.
class ClientListBox : public QObject {
    Q_OBJECT
public:
    ClientListBox(QListWidget *lbTCPClient, ListedClients &clients);

private:
    QListWidgetItem *itemOf(quint64 id) const;
    void listed(quint64 id, const QString &text);
    void unlisted(quint64 id);
    void selectedByBridge(quint64 id);
    void userSelected();

    QListWidget *m_list;
    ListedClients &m_clients;
    bool m_mirroring = false; // a change that comes from the bridge is not sent back
};
