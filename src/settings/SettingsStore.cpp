#include "settings/SettingsStore.h"

#include "platform/SettingsKey.h"
#include "ui/Assign.h"
#include "ui/CheckGroup.h"
#include "ui/RadioGroup.h"
#include "ui/WindowGeometry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kCounter = QStringLiteral("Counter");
const QString kRun = QStringLiteral("Run");

// A failed read ends the load at once, so the values after it are not read.
struct ReadFailed {};

qint32 integer(const SettingsKey &key, const QString &name)
{
    const auto v = key.readInteger(name);
    if (!v)
        throw ReadFailed{};
    return *v;
}

bool boolean(const SettingsKey &key, const QString &name)
{
    const auto v = key.readBool(name);
    if (!v)
        throw ReadFailed{};
    return *v;
}

QString text(const SettingsKey &key, const QString &name)
{
    const auto v = key.readText(name);
    if (!v)
        throw ReadFailed{};
    return *v;
}

QString cbName(int entry)
{
    return QStringLiteral("cb%1").arg(entry);
}
QString edtName(int entry)
{
    return QStringLiteral("edt%1").arg(entry);
}

const char *const kDefaultEntries[] = {"Korvex科技", "Korvex Tech", "Larkspan V3.1",
                                       "4B 6F 72 76 65 78"};

} // namespace

QString SettingsStore::copyKey(int copy)
{
    return QString::number(copy);
}

void SettingsStore::WriteDefaultSettings(int copy)
{
    const QString base = copyKey(copy);
    if (SettingsKey key(base + "/Win"); key.isOpen()) {
        key.writeInteger("WinWidth", 742);
        key.writeInteger("WinHeigh", 558);
        key.writeInteger("ReceiveUDPTop", 112);
        key.writeInteger("BottomTop", 348);
    }
    if (SettingsKey key(base + "/Binding"); key.isOpen()) {
        key.writeBool("ServerChecked", true);
        key.writeBool("ClientChecked", false);
        key.writeText("TCPRemoteIP", "192.168.0.1");
        key.writeText("TCPPort", "10000");
        key.writeText("UDPPort", "10000");
        key.writeText("UDPRemoteIP", "192.168.0.1");
        key.writeText("UDPRemotePort", "10001");
    }
    if (SettingsKey key(base + "/Datalist"); key.isOpen()) {
        for (int k = 1; k <= MainControls::kEntries; ++k) {
            key.writeBool(cbName(k), k == 4);
            key.writeText(edtName(k),
                          k <= 4 ? QString::fromUtf8(kDefaultEntries[k - 1]) : QString());
        }
    }
    if (SettingsKey key(base + "/IO"); key.isOpen()) {
        key.writeInteger("SendOption", 0);
        key.writeBool("ClientIO0", false);
        key.writeBool("ClientIO1", false);
        key.writeInteger("InboundUDP", 0);
        key.writeInteger("InboundTCP", 0);
        key.writeBool("AutoClear", false);
        key.writeBool("HexDisplay", false);
    }
    if (SettingsKey key(base); key.isOpen())
        key.writeBool(kRun, true);
}

bool SettingsStore::LoadSettings(int copy)
{
    const QString base = copyKey(copy);
    try {
        if (SettingsKey key(base + "/Win"); key.isOpen()) {
            m_geometry.setWidth(integer(key, "WinWidth"));
            m_geometry.setHeight(integer(key, "WinHeigh"));
            m_geometry.setReceiveUDPTop(integer(key, "ReceiveUDPTop"));
            m_geometry.setBottomTop(integer(key, "BottomTop"));
        }
        if (SettingsKey key(base + "/Binding"); key.isOpen()) {
            Assign::radio(m_c.rbServer, boolean(key, "ServerChecked"));
            Assign::radio(m_c.rbClient, boolean(key, "ClientChecked"));
            // The stored role reads as server until the next bind attempt saves it.
            key.writeBool("ServerChecked", true);
            key.writeBool("ClientChecked", false);
            Assign::text(m_c.edtRemoteIP, text(key, "TCPRemoteIP"));
            Assign::text(m_c.edtPort, text(key, "TCPPort"));
            Assign::text(m_c.edtUDPPort, text(key, "UDPPort"));
            Assign::text(m_c.edtUDPRemoteIP, text(key, "UDPRemoteIP"));
            Assign::text(m_c.edtUDPRemotePort, text(key, "UDPRemotePort"));
        }
        if (SettingsKey key(base + "/Datalist"); key.isOpen()) {
            m_listLoaded = false;
            for (int k = 1; k <= MainControls::kEntries; ++k)
                Assign::text(m_c.edt[k - 1], text(key, edtName(k)));
            for (int k = 1; k <= MainControls::kEntries; ++k)
                Assign::checked(m_c.cb[k - 1], boolean(key, cbName(k)));
            m_listLoaded = true;
        }
        if (SettingsKey key(base + "/IO"); key.isOpen()) {
            m_c.rgSendOption->setItemIndex(integer(key, "SendOption"));
            m_c.cgClientIO->setChecked(0, boolean(key, "ClientIO0"));
            m_c.cgClientIO->setChecked(1, boolean(key, "ClientIO1"));
            m_c.rgInboundUDP->setItemIndex(integer(key, "InboundUDP"));
            m_c.rgInboundTCP->setItemIndex(integer(key, "InboundTCP"));
            Assign::checked(m_c.cbAutoClear, boolean(key, "AutoClear"));
            Assign::checked(m_c.cbHexDisplay, boolean(key, "HexDisplay"));
        }
    } catch (const ReadFailed &) {
        return false;
    }
    return true;
}

void SettingsStore::SaveWindowSettings(int copy)
{
    SettingsKey key(copyKey(copy) + "/Win");
    if (!key.isOpen())
        return;
    key.writeInteger("WinWidth", m_geometry.width());
    key.writeInteger("WinHeigh", m_geometry.height());
    key.writeInteger("ReceiveUDPTop", m_geometry.receiveUDPTop());
    key.writeInteger("BottomTop", m_geometry.bottomTop());
}

void SettingsStore::SaveBindingSettings(int copy)
{
    SettingsKey key(copyKey(copy) + "/Binding");
    if (!key.isOpen())
        return;
    key.writeBool("ServerChecked", m_c.rbServer->isChecked());
    key.writeBool("ClientChecked", m_c.rbClient->isChecked());
    key.writeText("TCPRemoteIP", m_c.edtRemoteIP->text());
    key.writeText("TCPPort", m_c.edtPort->text());
    key.writeText("UDPPort", m_c.edtUDPPort->text());
    key.writeText("UDPRemoteIP", m_c.edtUDPRemoteIP->text());
    key.writeText("UDPRemotePort", m_c.edtUDPRemotePort->text());
}

void SettingsStore::SaveSendListEntry(int copy, int entry)
{
    if (!m_listLoaded)
        return;
    SettingsKey key(copyKey(copy) + "/Datalist");
    if (!key.isOpen())
        return;
    key.writeText(edtName(entry), m_c.edt[entry - 1]->text());
    key.writeBool(cbName(entry), m_c.cb[entry - 1]->isChecked());
}

void SettingsStore::SaveIOSettings(int copy)
{
    SettingsKey key(copyKey(copy) + "/IO");
    if (!key.isOpen())
        return;
    key.writeInteger("SendOption", m_c.rgSendOption->itemIndex());
    key.writeBool("ClientIO0", m_c.cgClientIO->isChecked(0));
    key.writeBool("ClientIO1", m_c.cgClientIO->isChecked(1));
    key.writeInteger("InboundUDP", m_c.rgInboundUDP->itemIndex());
    key.writeInteger("InboundTCP", m_c.rgInboundTCP->itemIndex());
    key.writeBool("AutoClear", m_c.cbAutoClear->isChecked());
    key.writeBool("HexDisplay", m_c.cbHexDisplay->isChecked());
}

std::optional<qint32> SettingsStore::ReadCopyCounter()
{
    SettingsKey key(QString{});
    return key.readInteger(kCounter);
}

void SettingsStore::IncrementCopyCounter(qint32 counter)
{
    SettingsKey key(QString{});
    if (key.isOpen())
        key.writeInteger(kCounter, counter + 1);
}

void SettingsStore::ResetCopyCounter()
{
    SettingsKey key(QString{});
    if (key.isOpen())
        key.writeInteger(kCounter, 0);
}

void SettingsStore::DecrementCopyCounter()
{
    const auto counter = ReadCopyCounter();
    SettingsKey key(QString{});
    if (key.isOpen() && counter && *counter > 0)
        key.writeInteger(kCounter, *counter - 1);
}

bool SettingsStore::IsCopyInitialized(int copy)
{
    SettingsKey key(copyKey(copy));
    if (!key.isOpen())
        return false;
    return key.readBool(kRun).value_or(false);
}
