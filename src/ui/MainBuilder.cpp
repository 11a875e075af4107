/*
 * Creates the main window's controls, places them and stores their pointers in MainControls.
 * buildMainControls sets up the frame of splitters and columns and calls one builder per area;
 * each builder fills its part of the structure, which the caller then adds to a layout. Many
 * controls sit at fixed pixel positions inside bars and panels, while layouts share out the space
 * between those. Most texts are set elsewhere, so fitTextsToFont is a second step, to be called
 * once the texts are there, that widens and shifts the fixed controls to suit the font.
 */
#include "ui/MainBuilder.h"

#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/FileNameEdit.h"
#include "controls/RadioGroup.h"
#include "controls/Shape.h"
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"
#include "net/OptionItems.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// The parent goes last in the constructor call, after the extra arguments:
// make<TitledPanel>(parent, "pnSetting", RollButton) calls TitledPanel(RollButton, parent). The
// name is copied into a QString, so a temporary buffer will do.
template <typename T, typename... Args> T *make(QWidget *parent, const char *name, Args &&...args)
{
    T *w = new T(std::forward<Args>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The position is in the parent's coordinates and belongs to no layout, so it stays fixed when the
// parent is resized; fitTextsToFont later shifts some of these controls.
template <typename T> T *place(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    T *widget = make<T>(parent, name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Creating the layout with the widget installs it there, so call this once for a widget. The
// margins and spacing are zeroed because the style's defaults would add gaps between the panels.
QHBoxLayout *hbox(QWidget *w)
{
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

QVBoxLayout *vbox(QWidget *w)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

// The "*" selector reaches the widget's children too, so a child that should look different needs
// a style sheet of its own, as mmSendData has.
void style(QWidget *w, const char *color, bool bold)
{
    // A set colour would hide the disabled state: such a control keeps the grey of
    // any disabled one (the send button while cycle or auto send runs).
    const QString grey = w->palette().color(QPalette::Disabled, QPalette::ButtonText).name();
    w->setStyleSheet(QStringLiteral("* { color: %1;%2 } *:disabled { color: %3; }")
                         .arg(QLatin1String(color),
                              bold ? QStringLiteral(" font-weight: bold;") : QString(), grey));
}

// The text stays empty here; the object name is what identifies the action until one is set.
QAction *action(QMenu *menu, const char *name)
{
    QAction *a = menu->addAction(QString());
    a->setObjectName(QLatin1String(name));
    return a;
}

// Builds the panel in server mode: rbServer is checked and edtRemoteIP disabled, and buildIOPanel
// hides pnClientIO to match. No click handler runs for this first state, so these settings must be
// changed together.
void buildBindingPanel(QWidget *parent, MainControls &c)
{
    c.pnSetting = make<TitledPanel>(parent, "pnSetting", TitledPanel::RollButton);
    c.pnSetting->setOpenHeight(180);
    QWidget *b = c.pnSetting->body();

    c.rbServer = place<QRadioButton>(b, "rbServer", 15, 5, 117, 19);
    style(c.rbServer, "maroon", true);
    c.rbServer->setChecked(true);
    c.rbClient = place<QRadioButton>(b, "rbClient", 133, 5, 117, 18);
    style(c.rbClient, "navy", true);

    // Left column: the TCP side; right column: the UDP side.
    c.lbLocalIP = place<QLabel>(b, "lbLocalIP", 18, 27, 100, 17);
    c.lbIPList = place<QListWidget>(b, "lbIPList", 18, 45, 100, 39);
    c.lbRemoteIP = place<QLabel>(b, "lbRemoteIP", 18, 85, 100, 17);
    c.edtRemoteIP = place<QLineEdit>(b, "edtRemoteIP", 18, 101, 100, 17);
    c.edtRemoteIP->setText(QStringLiteral("127.0.0.1"));
    c.edtRemoteIP->setEnabled(false);
    c.lbPort = place<QLabel>(b, "lbPort", 18, 118, 100, 20);
    c.edtPort = place<QLineEdit>(b, "edtPort", 18, 136, 100, 17);
    c.edtPort->setText(QStringLiteral("10000"));

    c.lbUDPPort = place<QLabel>(b, "lbUDPPort", 137, 27, 100, 17);
    c.edtUDPPort = place<QLineEdit>(b, "edtUDPPort", 137, 44, 100, 17);
    c.edtUDPPort->setText(QStringLiteral("10000"));
    c.lbUDPRemoteIP = place<QLabel>(b, "lbUDPRemoteIP", 137, 64, 100, 17);
    c.edtUDPRemoteIP = place<QLineEdit>(b, "edtUDPRemoteIP", 137, 81, 100, 17);
    c.edtUDPRemoteIP->setText(QStringLiteral("127.0.0.1"));
    c.lbUDPRemotePort = place<QLabel>(b, "lbUDPRemotePort", 137, 96, 100, 20);
    c.edtUDPRemotePort = place<QLineEdit>(b, "edtUDPRemotePort", 137, 114, 100, 17);
    c.edtUDPRemotePort->setText(QStringLiteral("10000"));

    c.shBinding = place<Shape>(b, "shBinding", 137, 136, 18, 18);
    // Created after shBinding and therefore stacked above it. It covers x 139 to 153 and y 139 to
    // 150, inside the outer shape's 137 to 154 and 136 to 153, which leaves the outer edge
    // visible.
    c.shBindingIn = place<Shape>(b, "shBindingIn", 139, 139, 15, 12);
    // The same grey that BoundStateView gives the unbound state.
    c.shBindingIn->setPenColor(QColor(128, 128, 128));
    c.shBindingIn->setBrushColor(QColor(128, 128, 128));
    c.btnActivate = place<QPushButton>(b, "btnActivate", 166, 136, 70, 18);
}

// Stacks a heading, the scrolling rows and the cycle bar. The heading and the bar have fixed
// heights, so the rows take what is left.
void buildSendList(QWidget *parent, MainControls &c)
{
    c.epSendList = make<TitledPanel>(parent, "epSendList", TitledPanel::CloseButton);
    QVBoxLayout *l = vbox(c.epSendList->body());

    c.pnTitle = make<QWidget>(c.epSendList->body(), "pnTitle");
    c.pnTitle->setFixedHeight(18);
    c.lbHex = place<QLabel>(c.pnTitle, "lbHex", 3, 0, 26, 18);
    style(c.lbHex, "black", true);
    c.lbDataList = place<QLabel>(c.pnTitle, "lbDataList", 99, 0, 62, 18);
    style(c.lbDataList, "maroon", true);
    c.lbSend = place<QLabel>(c.pnTitle, "lbSend", 220, 0, 32, 18);
    style(c.lbSend, "navy", true);
    l->addWidget(c.pnTitle);

    c.pnListData = make<QScrollArea>(c.epSendList->body(), "pnListData");
    c.pnListData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is kept visible so that the width beside it does not change, as the rows have a
    // fixed width and horizontal scrolling is off.
    c.pnListData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Has no parent yet; setWidget below hands it to the scroll area, which then owns it.
    auto *rows = new QWidget;
    rows->setFixedSize(236, 458); // fits beside the scroll bar
    for (int i = 0; i < MainControls::kEntries; ++i) {
        // Spreads 431 pixels over 19 steps of about 22.7, and the 9 rounds to the nearest pixel:
        // row 2 gives 440 / 19 = 23 and so y 26, row 3 gives 871 / 19 = 45 and so y 48. Adding a
        // fixed step instead would let the error grow down the list.
        const int y = 3 + (i * 431 + 9) / 19; // row 1 at y 3, row 20 at y 434
        // Names and captions count from 1 and the arrays from 0, so cb[3] is "cb4".
        const QByteArray n = QByteArray::number(i + 1);
        c.cb[i] = place<QCheckBox>(rows, ("cb" + n).constData(), 5, y, 21, 18);
        c.edt[i] = place<QLineEdit>(rows, ("edt" + n).constData(), 26, y, 181, 18);
        c.btn[i] = place<QToolButton>(rows, ("btn" + n).constData(), 211, y, 22, 19);
        c.btn[i]->setText(QString::number(i + 1));
    }
    // Ticks the box in the column under lbHex for row 4, whose text below is written as hex pairs.
    c.cb[3]->setChecked(true);
    c.edt[0]->setText(QStringLiteral("Korvex科技"));
    c.edt[2]->setText(QStringLiteral("Morvane 专业版 V2.0"));
    c.edt[3]->setText(QStringLiteral("4B 6F 72 76 65 78"));
    c.pnListData->setWidget(rows);
    l->addWidget(c.pnListData, 1);

    c.pnCycle = make<QWidget>(c.epSendList->body(), "pnCycle");
    c.pnCycle->setFixedHeight(25);
    c.cbCycleSend = place<QCheckBox>(c.pnCycle, "cbCycleSend", 5, 3, 241, 18);
    c.edtCycleTimer = place<QLineEdit>(c.pnCycle, "edtCycleTimer", 166, 3, 47, 19);
    c.edtCycleTimer->setText(QStringLiteral("1000"));
    // The edit lies over the check box's text, x 166 to 212 within 5 to 245, and must stay above
    // it to be seen and clicked.
    c.edtCycleTimer->raise();
    l->addWidget(c.pnCycle);
}

// The server and client panels share the place beside rgSendOption. One of them is shown at a
// time, and a hidden widget takes no room in a layout, so the visible one gets the whole place.
void buildIOPanel(QWidget *parent, MainControls &c)
{
    c.pnIOSetting = make<TitledPanel>(parent, "pnIOSetting", TitledPanel::RollButton);
    c.pnIOSetting->setOpenHeight(98);
    QHBoxLayout *l = hbox(c.pnIOSetting->body());

    c.rgSendOption = make<RadioGroup>(c.pnIOSetting->body(), "rgSendOption");
    c.rgSendOption->setPreferredWidth(151);
    l->addWidget(c.rgSendOption);

    c.pnServerIO = make<QWidget>(c.pnIOSetting->body(), "pnServerIO");
    QHBoxLayout *s = hbox(c.pnServerIO);
    c.rgInboundTCP = make<RadioGroup>(c.pnServerIO, "rgInboundTCP");
    s->addWidget(c.rgInboundTCP, 1);
    c.rgInboundUDP = make<RadioGroup>(c.pnServerIO, "rgInboundUDP");
    c.rgInboundUDP->setPreferredWidth(167);
    s->addWidget(c.rgInboundUDP);
    l->addWidget(c.pnServerIO, 1);

    // Their design-time state: three items, the first one set. The settings may
    // never arrive (a store that cannot be read), and the engines read these.
    for (RadioGroup *g : {c.rgSendOption, c.rgInboundTCP, c.rgInboundUDP})
        g->setItems(QStringList(3, QString()));
    // Must come after setItems, since there is nothing to select before the items exist.
    c.rgSendOption->select(SendOption::TcpAndUdp);
    c.rgInboundTCP->select(InboundTcp::AllClientsToUdp);
    c.rgInboundUDP->select(InboundUdp::AllClients);

    c.pnClientIO = make<QWidget>(c.pnIOSetting->body(), "pnClientIO");
    QHBoxLayout *k = hbox(c.pnClientIO);
    c.cgClientIO = make<CheckGroup>(c.pnClientIO, "cgClientIO");
    k->addWidget(c.cgClientIO, 1);
    // The stretch equals the group's own, so the check boxes get about half the width and the rest
    // stays empty.
    k->addStretch(1);
    // Matches rbServer being checked at the start; BindingPanel swaps the two panels later.
    c.pnClientIO->hide();
    l->addWidget(c.pnClientIO, 1);
}

// The TCP pane must stay first and the UDP pane second: the stretch factors and sizes here and
// LayoutToggles::halveReceive address them by position.
void buildReceiveArea(QWidget *parent, MainControls &c)
{
    c.pnReceive = make<QWidget>(parent, "pnReceive");
    QVBoxLayout *l = vbox(c.pnReceive);
    c.spReceive = make<QSplitter>(c.pnReceive, "spReceive", Qt::Vertical);
    c.spReceive->setHandleWidth(2);
    // Keeps a drag of the handle from shrinking a pane to nothing.
    c.spReceive->setChildrenCollapsible(false);
    l->addWidget(c.spReceive);

    c.pnReceiveTCP = make<TitledPanel>(c.spReceive, "pnReceiveTCP", TitledPanel::NoButtons);
    c.mmReceive = make<ReceivePane>(c.pnReceiveTCP->body(), "mmReceive");
    vbox(c.pnReceiveTCP->body())->addWidget(c.mmReceive);
    c.pnReceiveUDP = make<TitledPanel>(c.spReceive, "pnReceiveUDP", TitledPanel::NoButtons);
    c.mmReceiveUDP = make<ReceivePane>(c.pnReceiveUDP->body(), "mmReceiveUDP");
    vbox(c.pnReceiveUDP->body())->addWidget(c.mmReceiveUDP);
    c.spReceive->addWidget(c.pnReceiveTCP);
    c.spReceive->addWidget(c.pnReceiveUDP);
    // Set after both panes are added, because the factors go by index. Extra height goes to the
    // TCP pane and the UDP pane keeps its own.
    c.spReceive->setStretchFactor(0, 1);
    c.spReceive->setStretchFactor(1, 0);
    // With the 2-pixel handle these fit a height of 306; at another height Qt shares out the
    // difference by their proportions.
    c.spReceive->setSizes({200, 104});

    // A child of the column and not of pnReceive, so its 26 pixels do not count when halveReceive
    // measures the receive area.
    c.pnReceiveSet = make<QWidget>(parent, "pnReceiveSet");
    c.pnReceiveSet->setFixedHeight(26);
    c.cbAutoClear = place<QCheckBox>(c.pnReceiveSet, "cbAutoClear", 8, 4, 78, 16);
    c.cbHexDisplay = place<QCheckBox>(c.pnReceiveSet, "cbHexDisplay", 86, 4, 88, 17);
    c.btnClearReceive = place<QPushButton>(c.pnReceiveSet, "btnClearReceive", 174, 3, 69, 20);
    c.btnStopDisplay = place<QPushButton>(c.pnReceiveSet, "btnStopDisplay", 247, 3, 86, 20);
    c.btnArray = place<QPushButton>(c.pnReceiveSet, "btnArray", 337, 3, 59, 20);
    c.btnSaveData = place<QPushButton>(c.pnReceiveSet, "btnSaveData", 400, 3, 66, 20);
}

// Puts the client list on the left at a fixed width and the send area on the right, which takes
// the rest. When the list is hidden in client mode, the send area spreads over its place.
void buildBottom(QWidget *parent, MainControls &c)
{
    c.pnBottom = make<QWidget>(parent, "pnBottom");
    QHBoxLayout *l = hbox(c.pnBottom);

    c.pnConnectionList = make<QWidget>(c.pnBottom, "pnConnectionList");
    c.pnConnectionList->setFixedWidth(126);
    QVBoxLayout *cl = vbox(c.pnConnectionList);
    c.gbTCPClient = make<QGroupBox>(c.pnConnectionList, "gbTCPClient");
    c.lbTCPClient = make<QListWidget>(c.gbTCPClient, "lbTCPClient");
    c.lbTCPClient->setSelectionMode(QAbstractItemView::SingleSelection);
    c.lbTCPClient->setSortingEnabled(false);
    QVBoxLayout *gl = vbox(c.gbTCPClient);
    // Replaces vbox's zero margins, so the list does not cover the group box's frame.
    gl->setContentsMargins(2, 2, 2, 2);
    gl->addWidget(c.lbTCPClient);
    cl->addWidget(c.gbTCPClient, 1);
    auto *bar = new QWidget(c.pnConnectionList);
    bar->setFixedHeight(21);
    c.cbBroadcast = place<QCheckBox>(bar, "cbBroadcast", 19, 1, 90, 19);
    cl->addWidget(bar);
    l->addWidget(c.pnConnectionList);

    c.pnSendData = make<QWidget>(c.pnBottom, "pnSendData");
    QVBoxLayout *sl = vbox(c.pnSendData);
    c.sgSendData = make<QGroupBox>(c.pnSendData, "sgSendData");
    style(c.sgSendData, "navy", true);
    c.mmSendData = make<QPlainTextEdit>(c.sgSendData, "mmSendData");
    // Undoes the navy bold text that the group box's "*" rule would otherwise pass down to the
    // edit.
    c.mmSendData->setStyleSheet(QStringLiteral("color: black; font-weight: normal;"));
    c.mmSendData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QVBoxLayout *gl2 = vbox(c.sgSendData);
    gl2->setContentsMargins(2, 2, 2, 2);
    gl2->addWidget(c.mmSendData);
    sl->addWidget(c.sgSendData, 1);

    c.pnSendOption = make<QWidget>(c.pnSendData, "pnSendOption");
    c.pnSendOption->setFixedHeight(30);
    QWidget *o = c.pnSendOption;
    c.btnClearSend = place<QPushButton>(o, "btnClearSend", 15, 4, 64, 22);
    c.cbAutoSend = place<QCheckBox>(o, "cbAutoSend", 97, 6, 80, 18);
    c.lbInteval = place<QLabel>(o, "lbInteval", 183, 6, 110, 18);
    // Lies over lbInteval, which spans x 183 to 292, and is above it because it is created later.
    // fitTextsToFont moves it into the gap in the label's text.
    c.edtTimer = place<QLineEdit>(o, "edtTimer", 215, 6, 44, 18);
    c.edtTimer->setText(QStringLiteral("1000"));
    c.cbSendHex = place<QCheckBox>(o, "cbSendHex", 295, 6, 93, 18);
    // Made without a position because the layout below places it. The other controls of this bar
    // are not in that layout and keep their fixed places.
    c.btnSendData = make<QPushButton>(o, "btnSendData");
    style(c.btnSendData, "navy", true);
    auto *ol = hbox(o);
    // Margins of 2 above and 4 below leave 24 of the bar's 30 pixels, just the button's height.
    ol->setContentsMargins(0, 2, 4, 4);
    ol->addStretch(1);
    ol->addWidget(c.btnSendData); // anchored to the right edge of the bar
    c.btnSendData->setFixedSize(91, 24);
    sl->addWidget(o);

    c.pnSendFile = make<QWidget>(c.pnSendData, "pnSendFile");
    c.pnSendFile->setFixedHeight(25);
    c.btnSelFile = place<QPushButton>(c.pnSendFile, "btnSelFile", 8, 2, 64, 21);
    c.feFileName = place<FileNameEdit>(c.pnSendFile, "feFileName", 77, 3, 270, 19);
    c.feFileName->setFilter(QStringLiteral("Text files(*.txt)|*.txt|Ini files(*.ini)|*.ini"));
    c.btnSendFile = place<QPushButton>(c.pnSendFile, "btnSendFile", 352, 2, 84, 20);
    sl->addWidget(c.pnSendFile);

    l->addWidget(c.pnSendData, 1);
}

QLabel *sunken(QWidget *parent, const char *name)
{
    QLabel *label = make<QLabel>(parent, name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

// Returns the framed panel for the caller's layout and hands the two labels back through the
// reference parameters, so that they land directly in MainControls.
QWidget *counterPanel(QWidget *parent, int width, QLabel *&caption, const char *captionName,
                      CounterLabel *&count, const char *countName)
{
    auto *panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // The inventory's width, wider only while a long count needs it.
    panel->setMinimumWidth(width);
    panel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    QHBoxLayout *l = hbox(panel);
    l->setContentsMargins(3, 0, 2, 0);
    caption = make<QLabel>(panel, captionName);
    count = make<CounterLabel>(panel, countName);
    l->addWidget(caption);
    // The count takes the spare width, so the caption stays next to it at its own size.
    l->addWidget(count, 1);
    return panel;
}

// The status text gets the stretch and everything else keeps to its own width, so a longer counter
// takes its room from the status text.
void buildStatusBar(QWidget *parent, MainControls &c)
{
    c.sbMain = make<QFrame>(parent, "sbMain");
    c.sbMain->setFixedHeight(21);
    QHBoxLayout *l = hbox(c.sbMain);
    l->setSpacing(1);
    c.btnDesktop = make<QToolButton>(c.sbMain, "btnDesktop");
    c.btnDesktop->setFixedSize(21, 20);
    c.btnDesktop->setAutoRaise(true);
    l->addWidget(c.btnDesktop);
    c.btnList = make<QPushButton>(c.sbMain, "btnList");
    c.btnList->setFixedSize(45, 20);
    l->addWidget(c.btnList);
    c.pnStatus = sunken(c.sbMain, "pnStatus");
    c.pnStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c.pnStatus->setMinimumWidth(20);
    // The label's size hint is ignored, or a long status text would force the whole window wider;
    // the text is cut off instead.
    c.pnStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(c.pnStatus, 1);
    l->addWidget(counterPanel(c.sbMain, 87, c.lbTCPRX, "lbTCPRX", c.lbRX, "lbRX"));
    l->addWidget(counterPanel(c.sbMain, 64, c.lbTCPTX, "lbTCPTX", c.lbTX, "lbTX"));
    l->addWidget(counterPanel(c.sbMain, 91, c.lbUDPR, "lbUDPR", c.lbUDPRX, "lbUDPRX"));
    l->addWidget(counterPanel(c.sbMain, 62, c.lbUDPT, "lbUDPT", c.lbUDPTX, "lbUDPTX"));
    c.btnCounterReset = make<QPushButton>(c.sbMain, "btnCounterReset");
    c.btnCounterReset->setFixedSize(47, 20);
    l->addWidget(c.btnCounterReset);
    l->addSpacing(95); // room for btnClose, which lies over the corner
}

// Needs the receive panes, the send edit and the client list to exist already, since it sets their
// context menu policy at the end.
void buildMenus(QWidget *form, MainControls &c)
{
    c.pmSavetoList = make<QMenu>(form, "pmSavetoList");
    c.miCopySend = action(c.pmSavetoList, "miCopySend");
    // The standard keys follow the platform, such as Ctrl+C on Windows.
    c.miCopySend->setShortcut(QKeySequence::Copy);
    c.miCutSend = action(c.pmSavetoList, "miCutSend");
    c.miCutSend->setShortcut(QKeySequence::Cut);
    c.miPasteSend = action(c.pmSavetoList, "miPasteSend");
    c.miPasteSend->setShortcut(QKeySequence::Paste);
    c.N1 = make<QMenu>(c.pmSavetoList, "N1");
    c.pmSavetoList->addMenu(c.N1);
    // One action for each row of the send list, with the same shift as there: index 0 is named
    // "pi1".
    for (int i = 0; i < MainControls::kEntries; ++i)
        c.pi[i] = action(c.N1, ("pi" + QByteArray::number(i + 1)).constData());

    c.pmClearConnect = make<QMenu>(form, "pmClearConnect");
    c.miDisconnect = action(c.pmClearConnect, "miDisconnect");
    c.miSelectConnect = action(c.pmClearConnect, "miSelectConnect");

    c.pmCopy = make<QMenu>(form, "pmCopy");
    c.miCopy = action(c.pmCopy, "miCopy");
    c.miCut = action(c.pmCopy, "miCut");
    // Hidden but still created, so the pointer in MainControls stays valid.
    c.miCut->setVisible(false);
    c.pmCopyCOM = make<QMenu>(form, "pmCopyCOM");
    c.miCopyCOM = action(c.pmCopyCOM, "miCopyCOM");
    c.miCutCOM = action(c.pmCopyCOM, "miCutCOM");
    c.miCutCOM->setVisible(false);
    // The capture's items come after the edit items, apart from them.
    for (auto [menu, start, stop] :
         {std::tuple(c.pmCopy, &c.miStartCapture, &c.miStopCapture),
          std::tuple(c.pmCopyCOM, &c.miStartCaptureCOM, &c.miStopCaptureCOM)}) {
        // start and stop are the addresses of fields in c, so the assignments below fill the
        // structure and not local copies.
        menu->addSeparator();
        const bool udp = menu == c.pmCopyCOM;
        *start = action(menu, udp ? "miStartCaptureCOM" : "miStartCapture");
        *stop = action(menu, udp ? "miStopCaptureCOM" : "miStopCapture");
        // The stop item's hint names the file being written.
        menu->setToolTipsVisible(true);
    }

    // With this policy Qt sends customContextMenuRequested instead of opening the widget's
    // built-in menu, so a handler of that signal has to show the menu.
    for (QWidget *w : {static_cast<QWidget *>(c.mmSendData), static_cast<QWidget *>(c.lbTCPClient),
                       static_cast<QWidget *>(c.mmReceive), static_cast<QWidget *>(c.mmReceiveUDP)})
        w->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Widens the check boxes, radio buttons and labels of a row of placed controls to show their
// texts whole and moves each control right of the one before it, as far as needed.
void fitRow(std::initializer_list<QWidget *> row)
{
    // Holds the last pixel column taken so far; -1 lets a first control at x 0 stay there. If
    // rbServer at x 15 grows from 117 to 130 pixels, right becomes 144, and rbClient at 133 moves
    // to 145.
    int right = -1;
    for (QWidget *w : row) {
        // Other kinds, such as buttons and edits, keep their width and are moved at most. The
        // larger of the two widths is taken, so a control does not shrink.
        if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w) ||
            qobject_cast<QLabel *>(w))
            w->resize(qMax(w->width(), w->sizeHint().width()), w->height());
        if (w->x() <= right)
            w->move(right + 1, w->y());
        right = w->geometry().right();
    }
}

// Lays `edit` over the run of spaces in `owner`'s text, which begins at `textLeft`
// in owner. owner and edit are siblings.
void overSpaces(QWidget *owner, int textLeft, const QString &text, QLineEdit *edit)
{
    const QFontMetrics fm = owner->fontMetrics();
    // Two spaces in a row mark the gap, so the single spaces between words do not count. A text
    // without such a gap leaves the edit where it is.
    const qsizetype first = text.indexOf(QLatin1String("  "));
    if (first < 0)
        return;
    qsizetype end = first;
    while (end < text.size() && text.at(end) == QLatin1Char(' '))
        ++end;
    // Measured in the owner's font and shifted by its x, which gives the coordinates of the common
    // parent that the edit's geometry uses.
    const int gapStart = owner->x() + textLeft + fm.horizontalAdvance(text.left(first));
    const int gapEnd = owner->x() + textLeft + fm.horizontalAdvance(text.left(end));
    // The inventory's place where the gap allows it.
    const int width = qMin(edit->width(), gapEnd - gapStart - 2);
    // The width leaves a pixel free on each side, which also keeps the lower bound from passing
    // the upper one. With a gap from 123 to 173 and an edit 47 wide at 166, x is held between 124
    // and 125 and becomes 125.
    const int x = qBound(gapStart + 1, edit->x(), gapEnd - 1 - width);
    edit->setGeometry(x, edit->y(), width, edit->height());
}

} // namespace

// Reads texts and size hints, so it must run after buildMainControls and after the texts are set.
// The rows are fitted first, because the two edits laid over a text are placed from their owner's
// final position.
void fitTextsToFont(MainControls &c)
{
    fitRow({c.rbServer, c.rbClient});
    fitRow({c.lbHex, c.lbDataList, c.lbSend});
    fitRow({c.cbAutoClear, c.cbHexDisplay, c.btnClearReceive, c.btnStopDisplay, c.btnArray,
            c.btnSaveData});
    // edtTimer is left out because it lies over lbInteval: treated as part of the row, it would be
    // pushed out of its gap. It follows the label below.
    fitRow({c.btnClearSend, c.cbAutoSend, c.lbInteval, c.cbSendHex});
    fitRow({c.btnSelFile, c.feFileName, c.btnSendFile});

    // The cycle-send text runs along the whole bar: the left column widens when the
    // bar is too narrow for it.
    fitRow({c.cbCycleSend});
    // The frame and margins around the list's body add to what the bar itself needs. With a chrome
    // of 2, a check box at x 5 and 241 wide needs 248, which fits into 257; one 270 wide needs 277
    // and widens the column.
    const QMargins m = c.epSendList->layout()->contentsMargins();
    const int chrome = 2 * c.epSendList->frameWidth() + m.left() + m.right();
    const int needed = c.cbCycleSend->geometry().right() + 1 + chrome;
    if (needed > c.pnLeft->width())
        c.pnLeft->setFixedWidth(needed);

    // The style decides where the text begins beside the check mark, so it is asked with an option
    // that carries this box's font and state.
    QStyleOptionButton box;
    box.initFrom(c.cbCycleSend);
    box.text = c.cbCycleSend->text();
    const QRect boxText =
        c.cbCycleSend->style()->subElementRect(QStyle::SE_CheckBoxContents, &box, c.cbCycleSend);
    overSpaces(c.cbCycleSend, boxText.left(), c.cbCycleSend->text(), c.edtCycleTimer);
    // A label has no check mark, so its text starts at the contents rectangle plus the margin.
    overSpaces(c.lbInteval, c.lbInteval->contentsRect().left() + c.lbInteval->margin(),
               c.lbInteval->text(), c.edtTimer);
}

// Each area's builder runs before its result is added to a layout, because it is the builder that
// fills in the pointer. The menus come last, as they rely on controls from the areas before them.
void buildMainControls(QWidget *form, MainControls &c)
{
    QVBoxLayout *root = vbox(form);
    // Like any classic form, the window may be sized freely.
    root->setSizeConstraint(QLayout::SetNoConstraint);

    c.spBottomTop = make<QSplitter>(form, "spBottomTop", Qt::Vertical);
    c.spBottomTop->setHandleWidth(2);
    c.spBottomTop->setChildrenCollapsible(false);
    root->addWidget(c.spBottomTop, 1);

    c.pnSend = make<QWidget>(c.spBottomTop, "pnSend");
    QHBoxLayout *sendLayout = hbox(c.pnSend);
    c.pnLeft = make<QWidget>(c.pnSend, "pnLeft");
    // Fixed, so that resizing the window changes the right column alone; fitTextsToFont may raise
    // the value.
    c.pnLeft->setFixedWidth(257);
    QVBoxLayout *left = vbox(c.pnLeft);
    buildBindingPanel(c.pnLeft, c);
    left->addWidget(c.pnSetting);
    buildSendList(c.pnLeft, c);
    left->addWidget(c.epSendList, 1);
    sendLayout->addWidget(c.pnLeft);

    c.pnRight = make<QWidget>(c.pnSend, "pnRight");
    QVBoxLayout *right = vbox(c.pnRight);
    buildIOPanel(c.pnRight, c);
    right->addWidget(c.pnIOSetting);
    buildReceiveArea(c.pnRight, c);
    right->addWidget(c.pnReceive, 1);
    right->addWidget(c.pnReceiveSet);
    sendLayout->addWidget(c.pnRight, 1);

    buildBottom(c.spBottomTop, c);
    c.spBottomTop->addWidget(c.pnSend);
    c.spBottomTop->addWidget(c.pnBottom);
    // Extra window height goes to the upper part, while the bottom keeps its height until the
    // handle is dragged.
    c.spBottomTop->setStretchFactor(0, 1);
    c.spBottomTop->setStretchFactor(1, 0);
    c.spBottomTop->setSizes({338, 170});

    buildStatusBar(form, c);
    root->addWidget(c.sbMain);

    // Belongs to no layout and gets a size here but no position. At 42 pixels it is taller than
    // the 21-pixel status bar, so it is raised to stay above the controls it overlaps.
    c.btnClose = make<QPushButton>(form, "btnClose");
    c.btnClose->resize(49, 42);
    QFont bold = c.btnClose->font();
    bold.setBold(true);
    c.btnClose->setFont(bold);
    c.btnClose->raise();

    buildMenus(form, c);
}
