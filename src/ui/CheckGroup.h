/*
 * Declares a group box that holds a list of check boxes and addresses them by their index in it.
 */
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
    // QList::value gives null for an index outside the list, so callers must test the result.
    QCheckBox *item(int index) const { return m_boxes.value(index); }

private:
    QList<QCheckBox *> m_boxes;
};
