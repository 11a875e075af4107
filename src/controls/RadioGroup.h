#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A titled group of radio items addressed by item index; -1 selects none. An item
// too long for the group's width is shown on further lines, never cut.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    int itemIndex() const;
    // Clamped to -1 ... last item.
    void setItemIndex(int index);
    QRadioButton *item(int index) const { return m_buttons.value(index); }

    // The width the group asks for; it yields down to what its title needs when
    // its row is short of room.
    void setPreferredWidth(int width);
    QSize sizeHint() const override;

    // The set item as one of the group's named items; none set matches no name.
    template <class Item> Item selected() const { return static_cast<Item>(itemIndex()); }
    template <class Item> void select(Item item) { setItemIndex(static_cast<int>(item)); }

signals:
    // The set item may have changed: by the user, from code, or with the items.
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void wrapItems();

    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QStringList m_items;
    int m_preferredWidth = -1;
};
