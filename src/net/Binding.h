#pragma once

#include "ui/MainControls.h"

#include <QObject>

class ClientTable;

// Binding and unbinding of the endpoints and the role switch.
class Binding : public QObject {
    Q_OBJECT
public:
    Binding(const MainControls &c, ClientTable &table, QObject *parent = nullptr);

    void rbServerClick();
    void rbClientClick();
    void pnIOSettingChangeRollState();
    void edtRemoteIPKeyPress(char &key);
    void edtUDPPortKeyPress(char &key);

private:
    void emptyClients();

    const MainControls &m_c;
    ClientTable &m_table;
};
