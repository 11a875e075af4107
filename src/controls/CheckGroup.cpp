/*
 * Keeps a column of check boxes built from a list of texts, where the position in the list is the
 * index used to read or set a tick. Each setItems call deletes the old boxes, so pointers from
 * item() last only until the next one.
 */
#include "controls/CheckGroup.h"

#include <QCheckBox>
#include <QVBoxLayout>

CheckGroup::CheckGroup(QWidget *parent) : QGroupBox(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(0);
}

void CheckGroup::setItems(const QStringList &items)
{
    QList<bool> keep;
    for (QCheckBox *b : std::as_const(m_boxes)) {
        keep << b->isChecked();
        delete b;
    }
    m_boxes.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QCheckBox(items[i], this);
        // Ticks carry over by position, not by text: after two boxes, a third item gets false.
        // Connecting afterwards keeps restored ticks from emitting changed.
        b->setChecked(keep.value(i, false));
        connect(b, &QCheckBox::toggled, this, &CheckGroup::changed);
        layout()->addWidget(b);
        m_boxes.append(b);
    }
    emit changed();
}

QStringList CheckGroup::items() const
{
    QStringList out;
    for (QCheckBox *b : m_boxes)
        out << b->text();
    return out;
}

bool CheckGroup::isChecked(int index) const
{
    QCheckBox *b = m_boxes.value(index);
    return b && b->isChecked();
}

void CheckGroup::setChecked(int index, bool checked)
{
    if (QCheckBox *b = m_boxes.value(index))
        b->setChecked(checked);
}
