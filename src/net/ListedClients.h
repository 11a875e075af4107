#pragma once

#include "net/Options.h"

#include <QList>
#include <QObject>
#include <QStringList>

// The server role's client list, the bridge's own: the entries' texts as the list
// shows them (the core finds an entry again by its text), at most one selected, and
// an id per entry for the host. A host that shows the list mirrors it from the
// signals and sends the user's selection back by id.
class ListedClients : public QObject, public ClientList {
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const override { return int(m_entries.size()); }
    QString selected() const override;
    void selectFirstIfNone() override;
    void add(const QString &entry) override;
    void remove(const QString &entry) override;
    void clear() override;

    // The host's selection: the entry with this id, or none for 0 or an id that is
    // no longer listed. Not told back.
    void select(quint64 id);
    QStringList entries() const;
    // 0 when there is no such row.
    quint64 idAt(int row) const;

signals:
    void listed(quint64 id, const QString &text);
    void unlisted(quint64 id);
    void cleared();
    // The bridge selected an entry (0: none is selected).
    void selectedByBridge(quint64 id);

private:
    struct Entry {
        quint64 id;
        QString text;
    };
    QList<Entry> m_entries;
    qsizetype m_selected = -1;
    quint64 m_nextId = 1;
};
