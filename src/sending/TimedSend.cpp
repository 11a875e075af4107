#include "sending/TimedSend.h"

#include "controls/Assign.h"
#include "platform/Alerts.h"
#include "sending/SendEngine.h"
#include "sending/SendList.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <limits>

namespace {
const QString kBadInterval = QStringLiteral("发送周期设置错误");

// A QTimer with interval 0 fires on every turn of the event loop; here 0 means never.
void startEvery(QTimer &timer, int interval)
{
    timer.setInterval(interval);
    if (interval > 0)
        timer.start();
    else
        timer.stop();
}

void acceptDigitsAndBackspace(char &key)
{
    if (!((key >= '0' && key <= '9') || key == 8))
        key = 0;
}

// Clears its flag however the tick ends.
class TickScope {
public:
    explicit TickScope(bool &busy) : m_busy(busy), m_entered(!busy) { m_busy = true; }
    ~TickScope()
    {
        if (m_entered)
            m_busy = false;
    }
    TickScope(const TickScope &) = delete;
    TickScope &operator=(const TickScope &) = delete;
    bool entered() const { return m_entered; }

private:
    bool &m_busy;
    const bool m_entered;
};
} // namespace

TimedSend::TimedSend(const Controls &c, QTimer &tmCycleSend, QTimer &tmAutoSend, SendList &list,
                     SendEngine &engine, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_tmCycleSend(tmCycleSend), m_tmAutoSend(tmAutoSend), m_list(list),
      m_engine(engine), m_alerts(alerts)
{
}

std::optional<int> TimedSend::ParseInterval(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return int(value);
}

void TimedSend::cbCycleSendClick()
{
    if (!m_c.cbCycleSend->isChecked()) {
        m_tmCycleSend.stop();
        m_c.edtCycleTimer->setEnabled(true);
        m_c.btnSendFile->setEnabled(true);
        m_c.btnSendData->setEnabled(true);
        m_c.cbAutoSend->setEnabled(true);
        return;
    }
    const std::optional<int> interval = ParseInterval(m_c.edtCycleTimer->text());
    if (!interval) {
        // The box stays ticked but cannot be used until auto send's off branch
        // enables it; a changed interval unticks it.
        m_tmCycleSend.stop();
        m_c.cbCycleSend->setEnabled(false);
        m_alerts.warning(kBadInterval);
        return;
    }
    startEvery(m_tmCycleSend, *interval);
    m_c.edtCycleTimer->setEnabled(false);
    Assign::checked(m_c.cbAutoSend, false);
    m_c.cbAutoSend->setEnabled(false);
    m_c.btnSendFile->setEnabled(false);
    m_c.btnSendData->setEnabled(false);
    m_cycleIndex = 0;
}

void TimedSend::tmCycleSendTimer()
{
    const TickScope scope(m_inCycleTick);
    if (!scope.entered())
        return;
    const int entry = m_list.nextFilledEntry(m_cycleIndex);
    if (entry == 0)
        return; // every entry empty: nothing to send, and cycle send stays on
    m_cycleIndex = entry;
    // Shown before the binding check, so a refused tick still shows its entry.
    m_list.showInSendArea(entry);
    m_list.SendListEntry(entry, Cause::CycleSend);
}

void TimedSend::edtCycleTimerChange()
{
    // Only cycle send: auto send keeps its own period and keeps running.
    if (m_c.cbCycleSend->isChecked())
        Assign::checked(m_c.cbCycleSend, false);
}

void TimedSend::edtCycleTimerKeyPress(char &key)
{
    acceptDigitsAndBackspace(key);
}

void TimedSend::cbAutoSendClick()
{
    if (!m_c.cbAutoSend->isChecked()) {
        m_tmAutoSend.stop();
        m_c.edtTimer->setEnabled(true);
        m_c.cbCycleSend->setEnabled(true);
        m_c.btnSendFile->setEnabled(true);
        m_c.btnSendData->setEnabled(true);
        return;
    }
    const std::optional<int> interval = ParseInterval(m_c.edtTimer->text());
    if (!interval) {
        // Stopped before the box opens: its loop would deliver ticks otherwise.
        m_tmAutoSend.stop();
        m_c.edtTimer->setEnabled(true);
        m_alerts.warning(kBadInterval);
        return;
    }
    startEvery(m_tmAutoSend, *interval);
    m_c.edtTimer->setEnabled(false);
    Assign::checked(m_c.cbCycleSend, false);
    m_c.cbCycleSend->setEnabled(false);
    m_c.btnSendFile->setEnabled(false);
    m_c.btnSendData->setEnabled(false);
}

void TimedSend::switchAutoSendOff()
{
    m_tmAutoSend.stop();
    Assign::checked(m_c.cbAutoSend, false);
}

void TimedSend::tmAutoSendTimer()
{
    const TickScope scope(m_inAutoTick);
    if (!scope.entered())
        return;
    SendEngine::FailurePolicy policy;
    policy.cause = Cause::AutoSend;
    policy.stop = [this] { switchAutoSendOff(); };
    policy.serverTcpFailureEnds = false; // the UDP part still goes, as with the send button
    policy.clientTcpFailureEnds = true;
    if (!m_engine.checkBound(policy))
        return;
    // Read anew at each tick: what the user edits meanwhile is what goes out next.
    m_engine.SendText(SendEngine::CutText(m_engine.sendAreaText()), m_c.cbSendHex->isChecked(),
                      policy);
}

void TimedSend::edtTimerKeyPress(char &key)
{
    acceptDigitsAndBackspace(key);
}
