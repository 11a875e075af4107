#pragma once

#include <QGroupBox>
#include <QList>

class QCheckBox;

// A titled group of independent check items.
class CheckGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit CheckGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const;
    bool isChecked(int index) const;
    void setChecked(int index, bool checked);
    QCheckBox *item(int index) const { return m_boxes.value(index); }

    // The same by the group's named items.
    template <class Item> bool isChecked(Item item) const
    {
        return isChecked(static_cast<int>(item));
    }
    template <class Item> void setChecked(Item item, bool checked)
    {
        setChecked(static_cast<int>(item), checked);
    }

signals:
    // An item was ticked or unticked, by the user or from code, or the items changed.
    void changed();

private:
    QList<QCheckBox *> m_boxes;
};
