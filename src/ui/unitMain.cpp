/*
 * Assembles the main window: the constructor builds the controls, creates the helper objects that
 * work on them and connects signals to handlers. Stored settings are not loaded until the first
 * show event, which runs FormShow to obtain a copy number and read that copy's values; closing the
 * shown window runs FormClose to save them. Endpoints, clients and relay are reached through the
 * bridge, while the helpers share the controls, the settings store and the copy number. Centring
 * may take two passes, since the frame's margins can become known only after the window is on
 * screen.
 */
#include "ui/unitMain.h"

#include "controls/Accessibles.h"
#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/ClientListBox.h"
#include "controls/CounterLabel.h"
#include "controls/KeyPress.h"
#include "controls/MessageBoxAlerts.h"
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Bridge.h"
#include "filesend/FileSend.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/InstanceLock.h"
#include "platform/LocalAddresses.h"
#include "sending/SendList.h"
#include "sending/TimedSend.h"
#include "settings/CopyNumbering.h"
#include "settings/SettingsStore.h"
#include "ui/BindingPanel.h"
#include "ui/BoundStateView.h"
#include "ui/CaptureMenu.h"
#include "ui/CounterLabels.h"
#include "ui/EditMenus.h"
#include "ui/LayoutToggles.h"
#include "ui/MainBuilder.h"
#include "ui/PaneDisplay.h"
#include "ui/ReceiveBar.h"
#include "ui/SettingsFields.h"
#include "ui/StartTexts.h"
#include "ui/SubsystemControls.h"
#include "ui/WindowGeometry.h"
#include "ui/WindowOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QUdpSocket>
#include <QWindow>

#include <utility>

namespace {

// An empty copy means no backup could be kept, and the text then says so; otherwise it ends with
// the backup's path in the platform's own separators.
QString unreadableSettingsNotice(const std::optional<QString> &copy)
{
    const QString replaced = QStringLiteral("设置中有无法读取的值，已改用默认设置。");
    if (!copy)
        return replaced + QStringLiteral("原来的设置未能另存。");
    return replaced + QStringLiteral("原来的设置已保存为：\r") + QDir::toNativeSeparators(*copy);
}

} // namespace

TfrmMain::TfrmMain(Alerts *alerts, QWidget *parent) : QWidget(parent), m_alerts(alerts)
{
    setObjectName(QStringLiteral("frmMain"));
    Accessibles::install();
    // A caller's Alerts is only borrowed, so it must outlive the window. The fallback is owned
    // through m_ownAlerts, and the rest of the class uses m_alerts for either one.
    if (!m_alerts) {
        m_ownAlerts = std::make_unique<MessageBoxAlerts>(this);
        m_alerts = m_ownAlerts.get();
    }
    buildMainControls(this, m_c);
    // The controls must exist before any resize event arrives, because resizeEvent goes straight
    // to btnClose.
    resize(732, 529);

    namespace Rooms = SubsystemControls;
    // Each of these three is built on the one before: the fields refer to the geometry and the
    // store to the fields. The members are declared in the same order, so they are destroyed in
    // reverse, the store first.
    m_geometry = std::make_unique<WindowGeometry>(this, Rooms::windowGeometry(m_c));
    m_settingsFields = std::make_unique<SettingsFields>(Rooms::settingsFields(m_c), *m_geometry);
    m_store = std::make_unique<SettingsStore>(*m_settingsFields);

    m_options = std::make_unique<WindowOptions>(Rooms::windowOptions(m_c));
    m_boundState = std::make_unique<BoundStateView>(Rooms::boundStateView(m_c), this);
    m_paneDisplay = new PaneDisplay(Rooms::paneDisplay(m_c), *m_options, *m_options, this);
    Bridge::Host host;
    host.view = m_boundState.get();
    host.alerts = m_alerts;
    host.display = m_paneDisplay;
    m_bridge = std::make_unique<Bridge>(host);
    // Closes a circle: the pane display needs the options, the bridge needs the pane display, and
    // the options follow the bridge. This link can be made only once all three exist.
    m_options->follow(*m_bridge);
    new ClientListBox(m_c.lbTCPClient, m_bridge->clientList());
    m_counters = std::make_unique<CounterLabels>(Rooms::counterLabels(m_c), *m_bridge);

    Alerts &boxes = *m_alerts;
    // The copy number is still 0 here and gets its value in FormShow, so the panel receives a
    // function to read it later; passing the number itself would fix it at 0. The send list below
    // is given the same kind of function.
    m_bindingPanel = new BindingPanel(
        Rooms::bindingPanel(m_c), m_bridge->binding(), boxes, *m_store,
        [this] { return m_copyNumber; }, this);
    m_receiveBar = new ReceiveBar(Rooms::receiveBar(m_c), boxes, this);
    // The engine precedes the send list, timed send and file send because their constructors take
    // a reference to it; timed send also needs the list.
    m_sendEngine = new SendEngine(Rooms::sendEngine(m_c), m_bridge->outlet(), boxes, this);
    m_sendList = new SendList(
        Rooms::sendList(m_c), *m_store, *m_sendEngine, m_tmCycleSend,
        [this] { return m_copyNumber; }, this);
    m_timedSend = new TimedSend(Rooms::timedSend(m_c), m_tmCycleSend, m_tmAutoSend, *m_sendList,
                                *m_sendEngine, boxes, this);
    m_fileSend = new FileSend(Rooms::fileSend(m_c), *m_sendEngine, m_bridge->outlet(), boxes, this);
    m_layoutToggles = new LayoutToggles(Rooms::layoutToggles(m_c), this, this);
    m_editMenus = new EditMenus(Rooms::editMenus(m_c), this);
    CaptureMenu::Controls capture;
    capture.form = this;
    capture.miStartCapture = m_c.miStartCapture;
    capture.miStopCapture = m_c.miStopCapture;
    capture.miStartCaptureCOM = m_c.miStartCaptureCOM;
    capture.miStopCaptureCOM = m_c.miStopCaptureCOM;
    m_captureMenu = new CaptureMenu(capture, *m_bridge, this);

    // Short periods (10 ms) are asked for in earnest: keep them, do not coarsen them.
    for (QTimer *timer : {&m_tmAutoSend, &m_tmCycleSend}) {
        timer->setTimerType(Qt::PreciseTimer);
        // This sets a starting interval and starts neither timer. Qt's default coarse type may
        // stray by 5 percent, which would be 50 ms at 1000 ms.
        timer->setInterval(1000);
    }

    // Uses the helper pointers assigned above, so a new helper that takes part in the wiring must
    // be created before this call.
    wire();
    FormCreate();
}

// The helpers parented to the window are deleted later still, by QWidget's destructor, after the
// members have gone. Their own destructors must therefore not use the bridge or the store.
TfrmMain::~TfrmMain()
{
    // The bridge goes first: its last events must not reach controls already gone.
    m_bridge.reset();
}

// This and the next five accessors are defined here because the header only forward-declares
// Bridge. The references are reached through the bridge, so do not keep them beyond the window's
// destruction.
const Endpoints &TfrmMain::endpoints() const
{
    return m_bridge->endpoints();
}

ClientTable &TfrmMain::clients()
{
    return m_bridge->table();
}

Outlet &TfrmMain::outlet()
{
    return m_bridge->outlet();
}

RelayEngine &TfrmMain::relayEngine()
{
    return m_bridge->relay();
}

ServerClients &TfrmMain::serverClients()
{
    return m_bridge->clients();
}

Binding &TfrmMain::binding()
{
    return m_bridge->binding();
}

void TfrmMain::wire()
{
    BindingPanel *binding = m_bindingPanel;
    // Qt emits clicked for a user's click or a call to click(), but not for setChecked(). Code
    // that sets a button's state must run the handler itself if it wants the effect, whereas
    // textChanged, used further down, also fires on setText().
    connect(m_c.rbServer, &QRadioButton::clicked, binding, &BindingPanel::rbServerClick);
    connect(m_c.rbClient, &QRadioButton::clicked, binding, &BindingPanel::rbClientClick);
    connect(m_c.pnIOSetting, &TitledPanel::rollStateChanged, binding,
            &BindingPanel::pnIOSettingChangeRollState);
    connect(m_c.btnActivate, &QPushButton::clicked, binding, &BindingPanel::btnActivateClick);
    // The lambda copies the pointer, since wire() has long returned when a key arrives. The key is
    // passed by reference, so the handler can change it.
    for (QLineEdit *e : {m_c.edtRemoteIP, m_c.edtUDPRemoteIP})
        KeyPress::filter(e, [binding](char &k) { binding->edtRemoteIPKeyPress(k); });
    for (QLineEdit *e : {m_c.edtPort, m_c.edtUDPPort, m_c.edtUDPRemotePort})
        KeyPress::filter(e, [binding](char &k) { binding->edtUDPPortKeyPress(k); });

    ServerClients *clients = &m_bridge->clients();
    // The menu is prepared before it is shown. For a scroll area Qt gives the position in viewport
    // coordinates, so it is mapped through the viewport and not through the list itself.
    connect(m_c.lbTCPClient, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        m_editMenus->pmClearConnectPopup();
        m_c.pmClearConnect->popup(m_c.lbTCPClient->viewport()->mapToGlobal(pos));
    });
    connect(m_c.miDisconnect, &QAction::triggered, clients, &ServerClients::miDisconnectClick);
    connect(m_c.miSelectConnect, &QAction::triggered, clients,
            &ServerClients::miSelectConnectClick);
    m_paneDisplay->warnWhenTrimmed(*m_alerts);

    // Entries are numbered from 1 and the control arrays from 0, so k = 1 connects edt[0] and k =
    // kEntries the last element. The lambdas capture k by value, keeping each entry's own number
    // after the loop ends.
    for (int k = 1; k <= MainControls::kEntries; ++k) {
        connect(m_c.edt[k - 1], &QLineEdit::textChanged, m_sendList,
                [this, k] { m_sendList->edtChange(k); });
        connect(m_c.cb[k - 1], &QCheckBox::clicked, m_sendList,
                [this, k] { m_sendList->cbClick(k); });
        connect(m_c.btn[k - 1], &QToolButton::clicked, m_sendList,
                [this, k] { m_sendList->btnClick(k); });
        connect(m_c.pi[k - 1], &QAction::triggered, m_sendList,
                [this, k] { m_sendList->piClick(k); });
    }

    connect(m_c.cbCycleSend, &QCheckBox::clicked, m_timedSend, &TimedSend::cbCycleSendClick);
    connect(&m_tmCycleSend, &QTimer::timeout, m_timedSend, &TimedSend::tmCycleSendTimer);
    connect(m_c.edtCycleTimer, &QLineEdit::textChanged, m_timedSend,
            &TimedSend::edtCycleTimerChange);
    KeyPress::filter(m_c.edtCycleTimer, [this](char &k) { m_timedSend->edtCycleTimerKeyPress(k); });
    connect(m_c.cbAutoSend, &QCheckBox::clicked, m_timedSend, &TimedSend::cbAutoSendClick);
    connect(&m_tmAutoSend, &QTimer::timeout, m_timedSend, &TimedSend::tmAutoSendTimer);
    KeyPress::filter(m_c.edtTimer, [this](char &k) { m_timedSend->edtTimerKeyPress(k); });

    connect(m_c.cbHexDisplay, &QCheckBox::clicked, m_receiveBar, &ReceiveBar::cbHexDisplayClick);
    connect(m_c.btnStopDisplay, &QPushButton::clicked, m_receiveBar,
            &ReceiveBar::btnStopDisplayClick);
    connect(m_c.btnClearReceive, &QPushButton::clicked, m_receiveBar,
            &ReceiveBar::btnClearReceiveClick);
    connect(m_c.btnSaveData, &QPushButton::clicked, m_receiveBar, &ReceiveBar::btnSaveDataClick);

    connect(m_c.btnSendData, &QPushButton::clicked, m_sendEngine, &SendEngine::btnSendDataClick);
    connect(m_c.btnClearSend, &QPushButton::clicked, m_sendEngine, &SendEngine::btnClearSendClick);
    connect(m_c.mmReceive, &ReceivePane::keyPressed, m_sendEngine, &SendEngine::mmReceiveKeyPress);
    connect(m_c.mmReceiveUDP, &ReceivePane::keyPressed, m_sendEngine,
            &SendEngine::mmReceiveUDPKeyPress);
    connect(m_c.btnCounterReset, &QPushButton::clicked, this, &TfrmMain::btnCounterResetClick);

    connect(m_c.btnSelFile, &QPushButton::clicked, m_fileSend, &FileSend::btnSelFileClick);
    connect(m_c.btnSendFile, &QPushButton::clicked, m_fileSend, &FileSend::btnSendFileClick);

    LayoutToggles *layout = m_layoutToggles;
    connect(m_c.btnList, &QPushButton::clicked, layout, &LayoutToggles::btnListClick);
    connect(m_c.epSendList, &TitledPanel::closeClicked, layout, &LayoutToggles::epSendListClose);
    connect(m_c.pnSetting, &TitledPanel::titleDoubleClicked, layout,
            &LayoutToggles::pnSettingDblClick);
    connect(m_c.pnIOSetting, &TitledPanel::titleDoubleClicked, layout,
            &LayoutToggles::pnIOSettingDblClick);
    connect(m_c.btnArray, &QPushButton::clicked, layout, &LayoutToggles::btnArrayClick);
    connect(m_c.btnDesktop, &QToolButton::clicked, layout, &LayoutToggles::btnDesktopClick);
    connect(m_c.btnClose, &QPushButton::clicked, layout, &LayoutToggles::btnCloseClick);

    // The menu is the connection's context object, so the connection ends if the menu is
    // destroyed.
    const auto popupAt = [](QMenu *menu, QAbstractScrollArea *owner) {
        QObject::connect(
            owner, &QWidget::customContextMenuRequested, menu,
            [menu, owner](QPoint pos) { menu->popup(owner->viewport()->mapToGlobal(pos)); });
    };
    popupAt(m_c.pmSavetoList, m_c.mmSendData);
    popupAt(m_c.pmCopy, m_c.mmReceive);
    popupAt(m_c.pmCopyCOM, m_c.mmReceiveUDP);
    // Qt emits aboutToShow just before the menu appears, so the handler can still adjust the menu
    // for this opening.
    connect(m_c.pmSavetoList, &QMenu::aboutToShow, m_editMenus, &EditMenus::pmSavetoListPopup);
    connect(m_c.miCopy, &QAction::triggered, m_editMenus, &EditMenus::miCopyClick);
    connect(m_c.miCopyCOM, &QAction::triggered, m_editMenus, &EditMenus::miCopyCOMClick);
    connect(m_c.miCopySend, &QAction::triggered, m_editMenus, &EditMenus::miCopySendClick);
    connect(m_c.miCutSend, &QAction::triggered, m_editMenus, &EditMenus::miCutSendClick);
    connect(m_c.miPasteSend, &QAction::triggered, m_editMenus, &EditMenus::miPasteSendClick);
    for (QAction *start : {m_c.miStartCapture, m_c.miStartCaptureCOM})
        connect(start, &QAction::triggered, m_captureMenu, &CaptureMenu::miStartCaptureClick);
    for (QAction *stop : {m_c.miStopCapture, m_c.miStopCaptureCOM})
        connect(stop, &QAction::triggered, m_captureMenu, &CaptureMenu::miStopCaptureClick);

    // Alt+Enter presses the send button from anywhere, the multi-line boxes included.
    for (QKeyCombination keys :
         {QKeyCombination(Qt::AltModifier, Qt::Key_Return),
          QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Enter)}) {
        // The main key reports Key_Return and the keypad's reports Key_Enter with a keypad
        // modifier, so one sequence would not cover both.
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_c.btnSendData->isEnabled())
                m_c.btnSendData->click();
        });
    }
}

void TfrmMain::FormCreate()
{
    // Changing a window flag hides a window already on screen. Run from the constructor, before
    // the first show, it has no such effect.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
}

void TfrmMain::FormShow()
{
    setStartTexts(m_c);
    fitTextsToFont(m_c);

    m_c.lbIPList->clear();
    m_c.lbIPList->addItems(localIPv4Addresses());
    // Without any local address the list is empty and row 0 selects nothing.
    m_c.lbIPList->setCurrentRow(0);

    // No click has taken place, so the handler is called directly. It runs before LoadSettings,
    // which can then still replace what it set.
    m_bindingPanel->rbServerClick();
    m_bridge->table().Empty();

    m_boundState->setCaption(Captions::kCaption);

    // The store as the user left it, before the numbering writes the counter into it.
    const std::optional<QByteArray> asStored = m_store->TakeSnapshot();
    // The number selects whose settings are loaded and saved, so it must be known before the calls
    // below that take it. The lock stays in a member and is held until the window is destroyed,
    // unless something releases it sooner.
    m_copyNumber = CopyNumbering::Number(*m_store, m_lock);

    // Box and timer are reset in pairs, so neither timer is left running beside a cleared box when
    // the settings load.
    Assign::checked(m_c.cbAutoSend, false);
    m_tmAutoSend.stop();
    Assign::checked(m_c.cbCycleSend, false);
    m_tmCycleSend.stop();

    m_c.pnIOSetting->setRolled(true);

    // On a first start the load fails but nothing is stored, so defaults are written without a
    // notice. If stored values exist, the snapshot is kept and the notice names its path, or says
    // that no copy was saved when the snapshot or its keeping failed.
    if (!m_store->LoadSettings(m_copyNumber)) {
        // Unless nothing was stored yet (a first start), the values that did not load
        // are the user's: keep them all before the defaults replace them.
        if (m_store->HasStoredSettings(m_copyNumber))
            m_startNotice = unreadableSettingsNotice(asStored ? m_store->KeepSnapshot(*asStored)
                                                              : std::nullopt);
        // Defaults go into the store first and reach the window through the second load. If that
        // fails too, an error is reported and start-up continues.
        m_store->WriteDefaultSettings(m_copyNumber);
        if (!m_store->LoadSettings(m_copyNumber))
            m_alerts->error(QStringLiteral("Invalid settings of copy %1").arg(m_copyNumber));
    }

    m_c.mmReceive->clear();
    m_c.mmReceiveUDP->clear();
}

// Saves under the number taken in FormShow. The destructor does not call this, so destroying the
// window without closing it leaves the copy counter as it is.
void TfrmMain::FormClose()
{
    m_store->DecrementCopyCounter();
    m_store->SaveIOSettings(m_copyNumber);
    m_store->SaveWindowSettings(m_copyNumber);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    // Show events return whenever a hidden window is shown again, and a second FormShow would load
    // stored settings over the user's current ones. The flag is set before the call so that a show
    // event arriving during it cannot start another.
    if (!m_shown) {
        m_shown = true;
        FormShow();
        // Centred with the stored size that FormShow has just applied, and once more
        // when first on screen if a window manager has put a frame around it since.
        centreOnScreen();
        if (QWindow *frame = windowHandle())
            frame->installEventFilter(this);
        // The stored panel tops apply once the layout has its final size.
        QTimer::singleShot(0, this, [this] { m_geometry->setLaidOut(); });
    }
    QWidget::showEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A window that was never shown has no copy number to save under, and a second close must not
    // lower the copy counter twice.
    if (!m_closed && m_shown) {
        m_closed = true;
        FormClose();
    }
    QWidget::closeEvent(event);
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCloseButton();
    // The geometry does not exist yet if a resize is delivered early in construction.
    if (m_geometry)
        m_geometry->applyPending();
}

void TfrmMain::btnCounterResetClick()
{
    for (CounterLabel *counter : {m_c.lbRX, m_c.lbTX, m_c.lbUDPRX, m_c.lbUDPTX})
        counter->setText(QStringLiteral("0"));
}

void TfrmMain::showStartNotice()
{
    // The notice is taken out before the box opens, so another call during the box's event loop
    // finds nothing to show.
    if (const std::optional<QString> notice = std::exchange(m_startNotice, std::nullopt))
        m_alerts->information(*notice);
}

// In a 732 by 529 window, a 20 by 20 button would go to 711, 508, leaving one free pixel at the
// right and bottom.
void TfrmMain::placeCloseButton()
{
    // Anchored to the right and bottom edges, over the status bar's free end.
    m_c.btnClose->move(width() - m_c.btnClose->width() - 1, height() - m_c.btnClose->height() - 1);
    m_c.btnClose->raise();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // As on a classic form, Enter on a focused push button presses that button, and
    // Enter that no control took presses the default button, the send button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out, so both Enter keys pass. Shift, Ctrl or Alt leaves a bit
    // set and sends the event to the base class.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // With no focused button the cast gives null and Enter goes to the send button. A
        // checkable button is not pressed either, so Enter there sends instead of toggling it.
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        const bool pushButton =
            focused && !focused->isCheckable() &&
            (qobject_cast<QPushButton *>(focused) || qobject_cast<QToolButton *>(focused));
        if (pushButton)
            focused->click();
        else if (m_c.btnSendData->isEnabled())
            m_c.btnSendData->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *frame = windowHandle();
    // Expose is also delivered when a window stops being visible, hence the isExposed() test. A
    // null frame never equals the watched object, so it is not dereferenced.
    if (watched == frame && event->type() == QEvent::Expose && frame->isExposed()) {
        // Removing the filter makes this a single pass; later exposures neither move the window
        // again nor repeat the notice.
        frame->removeEventFilter(this);
        // An X11 window manager tells the frame's size only once it has framed the window.
        if (!frame->frameMargins().isNull())
            centreOnScreen();
        // A box of its own loop, not inside the window's first paint.
        if (m_startNotice)
            QTimer::singleShot(0, this, &TfrmMain::showStartNotice);
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::centreOnScreen()
{
    const QScreen *display = screen();
    if (!display)
        return;
    const QRect area = display->availableGeometry();
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Before the window is framed the margins may be zero, and then the bare size is centred;
    // eventFilter calls again once real margins are known.
    QRect frame = QRect(QPoint(), size()).marginsAdded(margins);
    // On a 1920 by 1040 area at 0, 0 the centre is 959, 519, so a 734 by 560 frame starts at 593,
    // 240. A frame 2000 wide would start at -40 and is moved to 0 below.
    frame.moveCenter(area.center());
    // A window larger than the screen keeps its title bar on it.
    frame.moveTopLeft(QPoint(qMax(frame.left(), area.left()), qMax(frame.top(), area.top())));
    // Placed by its inner rectangle: a window's own idea of its frame may lag behind.
    setGeometry(frame.marginsRemoved(margins));
}
