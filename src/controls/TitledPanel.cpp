/*
 * Stacks a fixed-height title bar over a body widget and drives the panel's height from two stored
 * values, the rolled flag and the open height. Setting either one goes through applyHeight, which
 * fixes the panel's height or frees it. Layout requests run it again while the panel is open with
 * a set height, so the panel follows its body's minimum.
 */
#include "controls/TitledPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kBarHeight = 20;
}

TitledPanel::TitledPanel(int buttons, QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setFixedHeight(kBarHeight);
    m_bar->setAutoFillBackground(true);
    m_bar->setStyleSheet(QStringLiteral("background-color: #dbe5f1;"));
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(4, 0, 2, 0);
    barLayout->setSpacing(2);
    m_title = new QLabel(m_bar);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    barLayout->addWidget(m_title, 1);

    if (buttons & RollButton) {
        m_rollButton = new QToolButton(m_bar);
        m_rollButton->setAutoRaise(true);
        m_rollButton->setArrowType(Qt::UpArrow);
        m_rollButton->setFixedSize(16, 16);
        // setRolled turns the arrow as well, so a click and a call from code look alike.
        connect(m_rollButton, &QToolButton::clicked, this, [this] { setRolled(!m_rolled); });
        barLayout->addWidget(m_rollButton);
    }
    if (buttons & CloseButton) {
        auto *close = new QToolButton(m_bar);
        close->setAutoRaise(true);
        close->setText(QStringLiteral("×"));
        close->setAccessibleName(QStringLiteral("关闭")); // rather than "multiplication sign"
        close->setFixedSize(16, 16);
        // The panel closes itself; closeClicked tells the owner afterwards.
        connect(close, &QToolButton::clicked, this, [this] {
            hide();
            emit closeClicked();
        });
        barLayout->addWidget(close);
    }
    layout->addWidget(m_bar);

    m_body = new QWidget(this);
    layout->addWidget(m_body, 1);
}

void TitledPanel::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString TitledPanel::title() const
{
    return m_title->text();
}

void TitledPanel::setRolled(bool rolled)
{
    if (rolled == m_rolled)
        return;
    // Set before applyHeight, which reads it, and before the signal, so slots see the new state.
    m_rolled = rolled;
    m_body->setVisible(!rolled);
    if (m_rollButton)
        m_rollButton->setArrowType(rolled ? Qt::DownArrow : Qt::UpArrow);
    applyHeight();
    emit rollStateChanged();
}

void TitledPanel::setOpenHeight(int height)
{
    // Kept while rolled up and applied on unrolling; a negative height leaves the panel free to
    // size itself.
    m_openHeight = height;
    applyHeight();
}

void TitledPanel::applyHeight()
{
    if (m_rolled) {
        // Bar height plus the layout's 1-pixel top and bottom margins: 20 + 2 = 22.
        setFixedHeight(kBarHeight + 2);
    } else if (m_openHeight >= 0) {
        // Taller when the body cannot show its texts whole in the open height.
        setFixedHeight(qMax(m_openHeight, layout()->minimumSize().height()));
    } else {
        // With no open height, undo what a roll-up left: setFixedHeight pins both the minimum and
        // the maximum.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

bool TitledPanel::event(QEvent *event)
{
    const bool done = QFrame::event(event);
    // A changed body can raise or lower the layout's minimum, which only the open, set height
    // depends on.
    if (event->type() == QEvent::LayoutRequest && !m_rolled && m_openHeight >= 0)
        applyHeight();
    return done;
}

void TitledPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit titleDoubleClicked();
    QFrame::mouseDoubleClickEvent(event);
}
