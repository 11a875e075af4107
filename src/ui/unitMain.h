#pragma once

#include "controls/MainControls.h"
#include "net/Endpoints.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class Alerts;
class Binding;
class BindingPanel;
class BoundStateView;
class Bridge;
class CaptureMenu;
class ClientTable;
class CounterLabels;
class EditMenus;
class FileSend;
class InstanceLock;
class LayoutToggles;
class Outlet;
class PaneDisplay;
class ReceiveBar;
class RelayEngine;
class SendEngine;
class SendList;
class ServerClients;
class SettingsFields;
class SettingsStore;
class TimedSend;
class WindowGeometry;
class WindowOptions;

// The main window. It owns the controls, the bridge and the window's rooms, answers
// the bridge's questions from its controls, and wires the controls' events to the
// rooms' handlers.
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
    Bridge &bridge() { return *m_bridge; }
    const Endpoints &endpoints() const;
    ClientTable &clients();
    Outlet &outlet();
    RelayEngine &relayEngine();
    ServerClients &serverClients();
    Binding &binding();
    SendEngine &sendEngine() { return *m_sendEngine; }
    SendList &sendList() { return *m_sendList; }
    TimedSend &timedSend() { return *m_timedSend; }
    FileSend &fileSend() { return *m_fileSend; }
    CaptureMenu &captureMenu() { return *m_captureMenu; }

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
    std::unique_ptr<InstanceLock> m_lock;
    QTimer m_tmAutoSend;
    QTimer m_tmCycleSend;

    // What the bridge reads and where it shows things.
    std::unique_ptr<WindowOptions> m_options;
    std::unique_ptr<BoundStateView> m_boundState;
    std::unique_ptr<CounterLabels> m_counters;
    PaneDisplay *m_paneDisplay;
    std::unique_ptr<Bridge> m_bridge;

    BindingPanel *m_bindingPanel;
    SendList *m_sendList;
    TimedSend *m_timedSend;
    ReceiveBar *m_receiveBar;
    SendEngine *m_sendEngine;
    FileSend *m_fileSend;
    LayoutToggles *m_layoutToggles;
    EditMenus *m_editMenus;
    CaptureMenu *m_captureMenu;

    // Told once the window is on the screen: what became of settings that did not load.
    std::optional<QString> m_startNotice;
    int m_copyNumber = 0;
    bool m_shown = false;
    bool m_closed = false;
};
