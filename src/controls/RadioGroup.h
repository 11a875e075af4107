#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;

// A titled group of radio items addressed by item index; -1 selects none.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const;
    int itemIndex() const;
    // Clamped to -1 ... last item.
    void setItemIndex(int index);
    QRadioButton *item(int index) const { return m_buttons.value(index); }

    // The set item as one of the group's named items; none set matches no name.
    template <class Item> Item selected() const { return static_cast<Item>(itemIndex()); }
    template <class Item> void select(Item item) { setItemIndex(static_cast<int>(item)); }

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};
