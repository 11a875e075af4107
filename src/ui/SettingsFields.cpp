/*
 * Builds a table from setting names to pairs of closures, one reading a control and one assigning
 * it. The constructor fills the table through typed helpers that all end in add; current and show
 * then look the name up with field and run the matching closure. No value is cached, so a read
 * gives the control's state at that moment.
 */
#include "ui/SettingsFields.h"

#include "controls/Assign.h"
#include "controls/CheckGroup.h"
#include "controls/RadioGroup.h"
#include "net/OptionItems.h"
#include "ui/WindowGeometry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <utility>

SettingsFields::SettingsFields(const Controls &c, WindowGeometry &geometry)
{
    // The closures outlive this constructor and copy the pointer g, so the WindowGeometry must
    // live as long as this object is used.
    WindowGeometry *g = &geometry;
    number(
        "WinWidth", [g] { return g->width(); }, [g](int v) { g->setWidth(v); });
    number(
        "WinHeigh", [g] { return g->height(); }, [g](int v) { g->setHeight(v); });
    number(
        "ReceiveUDPTop", [g] { return g->receiveUDPTop(); },
        [g](int v) { g->setReceiveUDPTop(v); });
    number(
        "BottomTop", [g] { return g->bottomTop(); }, [g](int v) { g->setBottomTop(v); });

    radio("ServerChecked", c.rbServer);
    radio("ClientChecked", c.rbClient);
    text("TCPRemoteIP", c.edtRemoteIP);
    text("TCPPort", c.edtPort);
    text("UDPPort", c.edtUDPPort);
    text("UDPRemoteIP", c.edtUDPRemoteIP);
    text("UDPRemotePort", c.edtUDPRemotePort);

    // Names count from 1 but the arrays from 0: k = 1 binds "edt1" to c.edt[0] and "cb1" to
    // c.cb[0].
    for (int k = 1; k <= kListEntries; ++k) {
        text(QStringLiteral("edt%1").arg(k), c.edt[size_t(k - 1)]);
        check(QStringLiteral("cb%1").arg(k), c.cb[size_t(k - 1)]);
    }

    item("SendOption", c.rgSendOption);
    // Two boolean names share one group; each pair of closures captures its own item of it.
    clientIO("ClientIO0", c.cgClientIO, ClientIO::NoForwardToTcp);
    clientIO("ClientIO1", c.cgClientIO, ClientIO::NoForwardToUdp);
    item("InboundUDP", c.rgInboundUDP);
    item("InboundTCP", c.rgInboundTCP);
    check("AutoClear", c.cbAutoClear);
    check("HexDisplay", c.cbHexDisplay);
}

void SettingsFields::add(const QString &name, Field field)
{
    // Checked before inserting because QHash::insert would silently replace the earlier pair;
    // qFatal ends the program instead.
    if (m_fields.contains(name))
        qFatal("settings: the window names %s twice", qPrintable(name));
    m_fields.insert(name, std::move(field));
}

const SettingsFields::Field &SettingsFields::field(const QString &name) const
{
    // The returned reference points into the hash. It stays valid because add runs only during
    // construction.
    const auto it = m_fields.constFind(name);
    if (it == m_fields.constEnd())
        qFatal("settings: the window has no value named %s", qPrintable(name));
    return *it;
}

SettingsValue SettingsFields::current(const QString &name) const
{
    return field(name).current();
}

void SettingsFields::show(const QString &name, const SettingsValue &value)
{
    field(name).show(value);
}

void SettingsFields::text(const QString &name, QLineEdit *edit)
{
    // std::get needs the type that the reading closure produces, here a QString; nothing converts
    // a value of another type.
    add(name, {[edit] { return SettingsValue(edit->text()); },
               [edit](const SettingsValue &v) { Assign::text(edit, std::get<QString>(v)); }});
}

void SettingsFields::check(const QString &name, QCheckBox *box)
{
    add(name, {[box] { return SettingsValue(box->isChecked()); },
               [box](const SettingsValue &v) { Assign::checked(box, std::get<bool>(v)); }});
}

void SettingsFields::radio(const QString &name, QRadioButton *button)
{
    add(name, {[button] { return SettingsValue(button->isChecked()); },
               [button](const SettingsValue &v) { Assign::radio(button, std::get<bool>(v)); }});
}

void SettingsFields::item(const QString &name, RadioGroup *group)
{
    // The cast fixes the value's type as qint32, the same type the assigning closure asks for.
    add(name, {[group] { return SettingsValue(qint32(group->itemIndex())); },
               [group](const SettingsValue &v) { group->setItemIndex(std::get<qint32>(v)); }});
}

void SettingsFields::clientIO(const QString &name, CheckGroup *group, ClientIO item)
{
    add(name,
        {[group, item] { return SettingsValue(group->isChecked(item)); },
         [group, item](const SettingsValue &v) { group->setChecked(item, std::get<bool>(v)); }});
}

void SettingsFields::number(const QString &name, std::function<int()> get,
                            std::function<void(int)> set)
{
    add(name, {[get] { return SettingsValue(qint32(get())); },
               [set](const SettingsValue &v) { set(std::get<qint32>(v)); }});
}
