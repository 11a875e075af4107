#pragma once

#include "net/Options.h"

class QListWidget;

// The client list as lbTCPClient shows it: its entries and its visible selection.
class ClientListBox : public ClientList {
public:
    explicit ClientListBox(QListWidget *lbTCPClient) : m_list(lbTCPClient) {}

    int count() const override;
    QString selected() const override;
    void selectFirstIfNone() override;
    void add(const QString &entry) override;
    void remove(const QString &entry) override;
    void clear() override;

private:
    QListWidget *m_list;
};
