#include "sending/TimedSend.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TimedSend::TimedSend(const Controls &c, QTimer &tmCycleSend, QTimer &tmAutoSend, QObject *parent)
    : QObject(parent), m_c(c), m_tmCycleSend(tmCycleSend), m_tmAutoSend(tmAutoSend)
{
}

void TimedSend::cbCycleSendClick()
{
    if (m_c.cbCycleSend->isChecked())
        return; // switching on comes with the send list's sending
    m_tmCycleSend.stop();
    m_c.edtCycleTimer->setEnabled(true);
    m_c.btnSendFile->setEnabled(true);
    m_c.btnSendData->setEnabled(true);
    m_c.cbAutoSend->setEnabled(true);
}

void TimedSend::cbAutoSendClick()
{
    if (m_c.cbAutoSend->isChecked())
        return; // switching on comes with the send engine
    m_tmAutoSend.stop();
    m_c.edtTimer->setEnabled(true);
    m_c.cbCycleSend->setEnabled(true);
    m_c.btnSendFile->setEnabled(true);
    m_c.btnSendData->setEnabled(true);
}
