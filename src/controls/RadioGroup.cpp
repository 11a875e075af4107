#include "controls/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// The width of a text as a button's size hint measures it.
int textWidth(const QFontMetrics &fm, const QString &text)
{
    return fm.size(Qt::TextShowMnemonic, text).width();
}

// `text` broken into lines no wider than `width` at the places a line may break
// (between two Chinese characters, before a Latin word); a word wider than a line
// keeps a line of its own.
QString wrapped(const QString &text, const QFontMetrics &fm, int width)
{
    QStringList lines;
    QString rest = text;
    while (textWidth(fm, rest) > width) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, rest);
        int cut = -1;
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < rest.size();
             at = breaks.toNextBoundary()) {
            if (cut > 0 && textWidth(fm, rest.left(at).trimmed()) > width)
                break;
            cut = int(at);
        }
        if (cut <= 0)
            break;
        lines << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    lines << rest;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(0);
    connect(m_group, &QButtonGroup::idToggled, this, &RadioGroup::changed);
}

void RadioGroup::setItems(const QStringList &items)
{
    // The items that stay keep their buttons, so the set item and what is wired to
    // the buttons survive a change of texts.
    const int keep = itemIndex();
    m_items = items;
    while (m_buttons.size() > items.size())
        delete m_buttons.takeLast();
    while (m_buttons.size() < items.size()) {
        auto *b = new QRadioButton(this);
        // The group's width decides the lines of an item, not the other way round.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_group->addButton(b, int(m_buttons.size()));
        layout()->addWidget(b);
        m_buttons.append(b);
    }
    for (int i = 0; i < items.size(); ++i) {
        m_buttons[i]->setText(items[i]);
        m_buttons[i]->setAccessibleName(items[i]);
    }
    wrapItems();
    setItemIndex(keep);
    emit changed(); // a button that went may have been the set one
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    index = qBound(-1, index, int(m_buttons.size()) - 1);
    if (index >= 0) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its checked button.
    m_group->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    m_group->setExclusive(true);
}

void RadioGroup::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    updateGeometry();
}

QSize RadioGroup::sizeHint() const
{
    QSize size = QGroupBox::sizeHint();
    if (m_preferredWidth >= 0)
        size.setWidth(qMax(m_preferredWidth, minimumSizeHint().width()));
    return size;
}

void RadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    wrapItems();
}

void RadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        wrapItems();
}

void RadioGroup::wrapItems()
{
    if (m_buttons.isEmpty())
        return;
    // What a button's size hint adds to its text: the mark, spacing and margins.
    QRadioButton *first = m_buttons.first();
    const int mark = first->sizeHint().width() - textWidth(first->fontMetrics(), first->text());
    const QMargins margins = layout()->contentsMargins();
    const int width = contentsRect().width() - margins.left() - margins.right() - mark;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString text = wrapped(m_items[i], m_buttons[i]->fontMetrics(), width);
        if (m_buttons[i]->text() != text)
            m_buttons[i]->setText(text);
    }
}
