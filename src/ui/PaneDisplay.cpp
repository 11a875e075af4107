#include "ui/PaneDisplay.h"

#include "controls/pane/ReceivePane.h"
#include "net/Options.h"
#include "platform/Alerts.h"

const QString PaneDisplay::kPaneTrimmed =
    QStringLiteral("接收区的内容已达1 GiB，较早的一半已清除；转发和计数照常进行");

namespace {
constexpr int kAutoClearLines = 50;
}

PaneDisplay::PaneDisplay(const Controls &c, const DisplayOptions &display,
                         const ForwardOptions &forward, QObject *parent)
    : QObject(parent), m_c(c), m_display(display), m_forward(forward)
{
}

void PaneDisplay::traffic(const TrafficEvent &event)
{
    if (event.direction != Direction::In || m_display.displayStopped())
        return;
    const bool tcp = event.side == Side::Tcp;
    ReceivePane *pane = tcp ? m_c.mmReceive : m_c.mmReceiveUDP;
    // The client role's TCP pane shows line breaks normalised, the server role's as
    // sent; datagrams always normalised.
    const bool normaliseLineBreaks = !tcp || m_forward.role() == Role::Client;
    if (m_display.autoClear() && pane->moreLinesThan(kAutoClearLines))
        pane->clear();
    if (m_display.hexDisplay())
        pane->appendHexDisplay(event.bytes, normaliseLineBreaks);
    else
        pane->appendBytes(event.bytes, normaliseLineBreaks);
}

void PaneDisplay::warnWhenTrimmed(Alerts &alerts)
{
    for (ReceivePane *pane : {m_c.mmReceive, m_c.mmReceiveUDP}) {
        connect(pane, &ReceivePane::trimmed, this, [this, &alerts] {
            // One box at a time, however fast a flood fills the panes meanwhile.
            if (m_trimBoxOpen)
                return;
            m_trimBoxOpen = true;
            alerts.warning(kPaneTrimmed);
            m_trimBoxOpen = false;
        });
    }
}
