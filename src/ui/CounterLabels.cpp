#include "ui/CounterLabels.h"

#include "controls/CounterLabel.h"

void CounterLabels::add(Counter counter, qint64 bytes)
{
    switch (counter) {
    case Counter::TcpIn:
        m_c.lbRX->add(bytes);
        break;
    case Counter::TcpOut:
        m_c.lbTX->add(bytes);
        break;
    case Counter::UdpIn:
        m_c.lbUDPRX->add(bytes);
        break;
    case Counter::UdpOut:
        m_c.lbUDPTX->add(bytes);
        break;
    }
}
