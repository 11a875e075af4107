#pragma once

#include "controls/MainControls.h"
#include "net/Endpoints.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class Alerts;
class Binding;
class EditMenus;
class FileSend;
class ClientTable;
class InstanceLock;
class LayoutToggles;
class Outlet;
class ReceiveBar;
class RelayEngine;
class SendEngine;
class SendList;
class ServerClients;
class SettingsFields;
class SettingsStore;
class TimedSend;
class WindowGeometry;

// The main window. It owns the controls, the components and the subsystems,
// and wires the controls' events to the subsystems' handlers.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // Without `alerts`, real message boxes are shown.
    explicit TfrmMain(Alerts *alerts = nullptr, QWidget *parent = nullptr);
    ~TfrmMain() override;

    const MainControls &controls() const { return m_c; }
    int copyNumber() const { return m_copyNumber; }
    SettingsStore &store() { return *m_store; }
    WindowGeometry &geometryStore() { return *m_geometry; }
    QTimer &tmAutoSend() { return m_tmAutoSend; }
    QTimer &tmCycleSend() { return m_tmCycleSend; }
    const Endpoints &endpoints() const { return m_endpoints; }
    ClientTable &clients() { return *m_clients; }
    Outlet &outlet() { return *m_outlet; }
    SendEngine &sendEngine() { return *m_sendEngine; }
    SendList &sendList() { return *m_sendList; }
    TimedSend &timedSend() { return *m_timedSend; }
    RelayEngine &relayEngine() { return *m_relayEngine; }
    ServerClients &serverClients() { return *m_serverClients; }
    Binding &binding() { return *m_binding; }
    FileSend &fileSend() { return *m_fileSend; }

    void FormCreate();
    void FormShow();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wire();
    void placeCloseButton();
    void centreOnScreen();
    void btnCounterResetClick();
    void showStartNotice();

    MainControls m_c{};
    std::unique_ptr<Alerts> m_ownAlerts;
    Alerts *m_alerts;
    std::unique_ptr<WindowGeometry> m_geometry;
    std::unique_ptr<SettingsFields> m_settingsFields;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<ClientTable> m_clients;
    std::unique_ptr<InstanceLock> m_lock;
    Endpoints m_endpoints;
    std::unique_ptr<Outlet> m_outlet;
    QTimer m_tmAutoSend;
    QTimer m_tmCycleSend;

    ServerClients *m_serverClients;
    Binding *m_binding;
    SendList *m_sendList;
    TimedSend *m_timedSend;
    ReceiveBar *m_receiveBar;
    SendEngine *m_sendEngine;
    RelayEngine *m_relayEngine;
    FileSend *m_fileSend;
    LayoutToggles *m_layoutToggles;
    EditMenus *m_editMenus;

    // Told once the window is on the screen: what became of settings that did not load.
    std::optional<QString> m_startNotice;
    int m_copyNumber = 0;
    bool m_shown = false;
    bool m_closed = false;
};
