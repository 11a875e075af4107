/*
 * Declares the handlers that link the binding controls to the binding, the alerts and the settings
 * store. The panel holds these three by reference and owns none of them, so they must outlive it.
 */
#pragma once

#include <QObject>
#include <functional>

class Alerts;
class Binding;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class SettingsStore;

// The binding panel's handlers: the bind button, the role switch, what the edits
// accept, and which forwarding options show.
class BindingPanel : public QObject {
    Q_OBJECT
public:
    // The pointers are copied at construction and used without a null test, so each one must be
    // set before the panel is built.
    struct Controls {
        QRadioButton *rbServer = nullptr;
        QRadioButton *rbClient = nullptr;
        QLineEdit *edtRemoteIP = nullptr;
        QLineEdit *edtPort = nullptr;
        QPushButton *btnActivate = nullptr;
        QWidget *pnServerIO = nullptr;
        QWidget *pnClientIO = nullptr;
        QWidget *pnConnectionList = nullptr;
    };

    BindingPanel(const Controls &c, Binding &binding, Alerts &alerts, SettingsStore &store,
                 std::function<int()> copyNumber, QObject *parent = nullptr);

    void btnActivateClick();
    void rbServerClick();
    void rbClientClick();
    void pnIOSettingChangeRollState();
    void edtRemoteIPKeyPress(char &key);
    void edtUDPPortKeyPress(char &key);

private:
    const Controls m_c;
    Binding &m_binding;
    Alerts &m_alerts;
    SettingsStore &m_store;
    // Called at each bind rather than once at construction, so the settings are saved under the
    // number it returns at that moment.
    std::function<int()> m_copyNumber;
};
