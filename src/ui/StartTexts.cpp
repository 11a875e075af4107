/*
 * Puts the window's controls into their starting wording: titles, labels, button captions, choice
 * lists, accessible names, hints and menu texts. The order matters in one respect: many accessible
 * names are read back from titles and labels, so those are set first. A few texts also carry
 * state, such as the zero counters and the captions of buttons that switch between two wordings.
 */
#include "ui/StartTexts.h"
#include "controls/Captions.h"

#include "controls/Assign.h"
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/FileNameEdit.h"
#include "controls/RadioGroup.h"
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

// The controls must already exist, since the pointers in c are used without a check. Calling this
// again later would put the counters back to 0, return the switching captions to their first
// wording and disable the stop actions.
void setStartTexts(MainControls &c)
{
    // The window caption is set in FormShow.
    c.pnSetting->setTitle(Captions::kUnboundTitle);
    // Several of these titles are read again further down as accessible names, so a change of
    // wording here also changes what assistive tools announce.
    c.epSendList->setTitle(QStringLiteral("待发送数据列表"));
    c.gbTCPClient->setTitle(QStringLiteral("已连接客户端列表"));
    c.sgSendData->setTitle(QStringLiteral("数据发送区"));
    c.pnReceiveUDP->setTitle(QStringLiteral("UDP数据接收显示区"));
    c.pnReceiveTCP->setTitle(QStringLiteral("TCP数据接收显示区"));
    c.pnIOSetting->setTitle(QStringLiteral("数据 I/O 设置"));
    c.rgSendOption->setTitle(QStringLiteral("发送数据选项"));
    c.cgClientIO->setTitle(QStringLiteral("客户端I/O选项"));
    c.rgInboundUDP->setTitle(QStringLiteral("UDP接收数据转发选项"));
    c.rgInboundTCP->setTitle(QStringLiteral("TCP接收到数据转发选项"));

    c.pnStatus->setText(Captions::kWaiting);

    // The address and port labels name their edits below; setting them after that point would
    // leave those edits with whatever text the labels held before.
    c.lbLocalIP->setText(QStringLiteral("本地IP列表："));
    c.lbRemoteIP->setText(QStringLiteral("TCP远程IP："));
    c.lbPort->setText(QStringLiteral("TCP端口："));
    c.lbUDPPort->setText(QStringLiteral("UDP接收端口："));
    c.lbUDPRemoteIP->setText(QStringLiteral("UDP目的地IP："));
    c.lbUDPRemotePort->setText(QStringLiteral("UDP目的地端口："));
    c.lbHex->setText(QStringLiteral("HEX"));
    c.lbDataList->setText(QStringLiteral("数据列表"));
    c.lbSend->setText(QStringLiteral("发送"));
    // The run of spaces is a gap inside the caption that an edit covers, so its width is part of
    // the layout. The caption of cbCycleSend has one too.
    c.lbInteval->setText(QStringLiteral("间隔                  毫秒"));
    c.lbTCPRX->setText(QStringLiteral("TCP RX:"));
    c.lbRX->setText(QStringLiteral("0"));
    c.lbTCPTX->setText(QStringLiteral("TX:"));
    c.lbTX->setText(QStringLiteral("0"));
    c.lbUDPR->setText(QStringLiteral("UDP RX:"));
    c.lbUDPRX->setText(QStringLiteral("0"));
    c.lbUDPT->setText(QStringLiteral("TX:"));
    c.lbUDPTX->setText(QStringLiteral("0"));

    c.cbCycleSend->setText(QStringLiteral("循环发送列表数据，间隔                   毫秒"));
    c.cbAutoClear->setText(QStringLiteral("自动清空"));
    c.cbHexDisplay->setText(QStringLiteral("16进制显示"));
    c.cbBroadcast->setText(QStringLiteral("广播发送"));
    c.cbAutoSend->setText(QStringLiteral("自动发送"));
    c.cbSendHex->setText(QStringLiteral("16进制发送"));
    c.rbServer->setText(QStringLiteral("作为TCP服务器"));
    c.rbClient->setText(QStringLiteral("作为TCP客户端"));

    c.btnActivate->setText(Captions::kUnbound);
    c.btnClearReceive->setText(QStringLiteral("清空接收区"));
    // This caption is the display state itself: ReceiveBar::btnStopDisplayClick compares it with
    // kShowing to choose the next one. Starting at kShowing makes the first click switch to
    // kStopped; any other start text would make it switch to kShowing.
    c.btnStopDisplay->setText(Captions::kShowing);
    c.btnArray->setText(Captions::kTwoColumns);
    c.btnSaveData->setText(QStringLiteral("保存数据"));
    c.btnClearSend->setText(QStringLiteral("清空重填"));
    c.btnSendData->setText(QStringLiteral(" 发  送"));
    c.btnSelFile->setText(QStringLiteral("选择文件"));
    c.btnSendFile->setText(QStringLiteral("发送文本文件"));
    c.btnList->setText(Captions::kHideLeft);
    c.btnCounterReset->setText(QStringLiteral("RESET"));
    c.btnClose->setText(QStringLiteral("退出"));

    // SettingsFields stores the chosen position, not the text, so the order of these items is part
    // of the saved format. Here 0 sends to both TCP and UDP, 1 to TCP only and 2 to UDP only;
    // reordering would change what a stored number means.
    c.rgSendOption->setItems({QStringLiteral("同时发往TCP和UDP"), QStringLiteral("只向TCP发送"),
                              QStringLiteral("只向UDP发送")});
    // Both inbound groups keep the same order: 0 forwards for all clients, 1 ignores the data and
    // 2 forwards for the selected clients only.
    c.rgInboundTCP->setItems({QStringLiteral("转发所有客户端的数据至UDP"),
                              QStringLiteral("忽略所有客户端的数据"),
                              QStringLiteral("只转发选定客户端数据至UDP")});
    c.rgInboundUDP->setItems({QStringLiteral("发往所有连接的TCP客户端"),
                              QStringLiteral("忽略从UDP收到的数据"),
                              QStringLiteral("发往选定的TCP客户端")});
    // Unlike the groups above, these two can be ticked independently, and SettingsFields stores
    // each as its own boolean.
    c.cgClientIO->setItems({QStringLiteral("不转发到TCP"), QStringLiteral("不转发到UDP")});

    // The prompt is the field's actual text, so code reading the field gets this sentence until a
    // file name replaces it.
    c.feFileName->setText(QStringLiteral("请选择一个文本文件"));

    // Assistive tools find each edit by its label's text.
    c.edtRemoteIP->setAccessibleName(c.lbRemoteIP->text());
    c.edtPort->setAccessibleName(c.lbPort->text());
    c.edtUDPPort->setAccessibleName(c.lbUDPPort->text());
    c.edtUDPRemoteIP->setAccessibleName(c.lbUDPRemoteIP->text());
    c.edtUDPRemotePort->setAccessibleName(c.lbUDPRemotePort->text());
    // simplified() shrinks the gap left for the edit to one space, so the name becomes "间隔 毫秒".
    c.edtTimer->setAccessibleName(c.lbInteval->text().simplified());
    c.edtCycleTimer->setAccessibleName(c.cbCycleSend->text().simplified());
    // Entries are numbered from 1 for the user: i = 0 gives "数据列表 1" for the edit and "HEX 1" for
    // its check box. SettingsFields numbers its names the same way, from "edt1" and "cb1".
    for (int i = 0; i < MainControls::kEntries; ++i) {
        c.edt[i]->setAccessibleName(c.lbDataList->text() + QLatin1Char(' ') +
                                    QString::number(i + 1));
        c.cb[i]->setAccessibleName(c.lbHex->text() + QLatin1Char(' ') + QString::number(i + 1));
    }
    // These controls have no label of their own, so they take the title of the panel or group they
    // belong to.
    c.mmSendData->setAccessibleName(c.sgSendData->title());
    c.mmReceive->setAccessibleName(c.pnReceiveTCP->title());
    c.mmReceiveUDP->setAccessibleName(c.pnReceiveUDP->title());
    c.lbIPList->setAccessibleName(c.lbLocalIP->text());
    c.lbTCPClient->setAccessibleName(c.gbTCPClient->title());
    c.pnListData->setAccessibleName(c.epSendList->title());
    // A fixed name is used because the field's own text changes with the chosen file.
    c.feFileName->setAccessibleName(QStringLiteral("文件名"));
    // Controls without a caption of their own get a name that says what they do; a
    // name stays as it is while the control's state changes (the desktop button's
    // hint, which names the window mode, is its description).
    c.feFileName->chooseAction()->setText(QStringLiteral("浏览文件"));
    c.pnSetting->rollButton()->setAccessibleName(QStringLiteral("显示/隐藏绑定参数"));
    c.pnIOSetting->rollButton()->setAccessibleName(QStringLiteral("显示/隐藏设置选项"));
    c.btnDesktop->setAccessibleName(QStringLiteral("窗体置顶"));

    Assign::hint(c.pnIOSetting, QStringLiteral("双击标题显示/隐藏设置选项"), true);
    Assign::hint(c.pnSetting, QStringLiteral("双击显示/隐藏绑定参数"), false);
    Assign::hint(c.mmReceive, QStringLiteral("此区域内键入内容可直接发往TCP"), true);
    Assign::hint(c.mmReceiveUDP, QStringLiteral("此区域内键入内容可直接发往UDP"), true);
    Assign::hint(c.btnSendData, QStringLiteral("热键：Alt+Enter"), true);
    Assign::hint(c.btnDesktop, Captions::kNormalWindow, true);

    c.miCopySend->setText(QStringLiteral("复制"));
    c.miCutSend->setText(QStringLiteral("剪切"));
    c.miPasteSend->setText(QStringLiteral("粘贴"));
    c.N1->setTitle(QStringLiteral("保存至列表"));
    // Shown numbers start at 1 here as well, matching the accessible names of the list entries.
    for (int i = 0; i < MainControls::kEntries; ++i)
        c.pi[i]->setText(QString::number(i + 1));
    c.miDisconnect->setText(QStringLiteral("断开所有客户端"));
    c.miSelectConnect->setText(QStringLiteral("断开选定的客户端"));
    c.miCopy->setText(QStringLiteral("复制"));
    c.miCut->setText(QStringLiteral("剪切"));
    c.miCopyCOM->setText(QStringLiteral("复制"));
    c.miCutCOM->setText(QStringLiteral("剪切"));
    for (QAction *start : {c.miStartCapture, c.miStartCaptureCOM})
        start->setText(QStringLiteral("开始记录流量…"));
    // Both stop actions get the same text and start disabled, so neither can be triggered until
    // other code enables it.
    for (QAction *stop : {c.miStopCapture, c.miStopCaptureCOM}) {
        stop->setText(QStringLiteral("停止记录流量"));
        stop->setEnabled(false);
    }
}
