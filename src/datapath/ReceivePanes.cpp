/*
 * Converts both receive panes in place when the hex box is clicked, flips the stop button's
 * caption and empties the panes. No display state is kept here: the check box and the button's own
 * text hold it.
 */
#include "datapath/ReceivePanes.h"

#include "datapath/HexCodec.h"
#include "platform/Alerts.h"
#include "ui/ReceivePane.h"
#include "ui/StartTexts.h"

#include <QCheckBox>
#include <QPushButton>

ReceivePanes::ReceivePanes(const MainControls &c, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_alerts(alerts)
{
}

void ReceivePanes::cbHexDisplayClick()
{
    const bool hex = m_c.cbHexDisplay->isChecked();
    // TCP pane first; a pane that fails to convert keeps its text, and the error
    // goes to the default error report.
    try {
        for (ReceivePane *pane : {m_c.mmReceive, m_c.mmReceiveUDP}) {
            const QByteArray text = pane->bytes();
            // A throw leaves the loop, so when the TCP pane fails the UDP pane stays unconverted
            // too.
            pane->setBytes(hex ? HexCodec::FormatHexDisplay(text)
                               : HexCodec::ParseHexDisplay(text));
        }
    } catch (const HexCodec::ConversionError &e) {
        m_alerts.error(QString::fromStdString(e.what()));
    }
}

void ReceivePanes::btnStopDisplayClick()
{
    // Any caption other than kShowing, not just kStopped, turns into kShowing.
    m_c.btnStopDisplay->setText(m_c.btnStopDisplay->text() != StartTexts::kShowing
                                    ? StartTexts::kShowing
                                    : StartTexts::kStopped);
}

void ReceivePanes::btnClearReceiveClick()
{
    m_c.mmReceive->clear();
    m_c.mmReceiveUDP->clear();
}
