/*
 * Carries out the edit menus' items and sets what they offer. The click handlers pass the command
 * to the pane or edit concerned, and the popup handlers must run before their menu shows, because
 * they enable its items from the clipboard or the client list at that moment.
 */
#include "ui/EditMenus.h"

#include "controls/pane/ReceivePane.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>

EditMenus::EditMenus(const Controls &c, QObject *parent) : QObject(parent), m_c(c)
{
}

void EditMenus::miCopyClick()
{
    m_c.mmReceive->copy();
}

void EditMenus::miCopyCOMClick()
{
    m_c.mmReceiveUDP->copy();
}

void EditMenus::miCopySendClick()
{
    m_c.mmSendData->copy();
}

void EditMenus::miCutSendClick()
{
    m_c.mmSendData->cut();
}

void EditMenus::miPasteSendClick()
{
    m_c.mmSendData->paste();
}

void EditMenus::pmSavetoListPopup()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may give no data object at all, which counts as holding no text.
    m_c.miPasteSend->setEnabled(data && data->hasText());
}

void EditMenus::pmClearConnectPopup()
{
    const bool any = m_c.lbTCPClient->count() > 0;
    m_c.miDisconnect->setEnabled(any);
    m_c.miSelectConnect->setEnabled(any);
}
