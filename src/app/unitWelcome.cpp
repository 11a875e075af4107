/*
 * Builds the splash from a painted picture and a "Loading..." label above it, centred on the
 * primary screen. A mouse press closes the widget but does not delete it: main() checks whether it
 * is still visible, closes it if so, and deletes it after the event loop.
 */
#include "app/unitWelcome.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Needs the application object to exist, as every QPixmap does. Font sizes are in pixels, so the
// text keeps its proportion to the fixed picture whatever the screen's DPI.
QPixmap splashPicture(QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(20, 48, 96));
    g.setColorAt(1, QColor(40, 110, 160));
    p.fillRect(pixmap.rect(), g);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 20, size.width() - 40, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Larkspan"));
    f.setPixelSize(13);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(22, 72, size.width() - 40, 20), Qt::AlignLeft,
               QStringLiteral("TCP / UDP 调试与转发工具"));
    return pixmap;
}

} // namespace

TfrmWelcome::TfrmWelcome(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmWelcome"));
    setFixedSize(360, 121);
    m_imgWelcome = new QLabel(this);
    m_imgWelcome->setObjectName(QStringLiteral("imgWelcome"));
    // rect() is right only because the fixed size was set before.
    m_imgWelcome->setGeometry(rect());
    m_imgWelcome->setPixmap(splashPicture(size()));
    m_imgWelcome->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Created after the picture, so it is stacked above it.
    m_label = new QLabel(QStringLiteral("Loading..."), this);
    m_label->setObjectName(QStringLiteral("lbLoading"));
    m_label->setGeometry(266, 98, 70, 13);
    QFont f = m_label->font();
    f.setPixelSize(12);
    f.setBold(true);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("color: #fffbf0; background: transparent;"));

    // Without a screen the position is left alone. On a free area of 1920x1080 at the origin the
    // centres are (959, 539) and (179, 60), which puts the splash at (780, 479).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmWelcome::FormClick()
{
    close();
}

void TfrmWelcome::imgWelcomeClick()
{
    close();
}

void TfrmWelcome::mousePressEvent(QMouseEvent *event)
{
    if (m_imgWelcome->geometry().contains(event->position().toPoint()))
        imgWelcomeClick();
    else
        FormClick();
}
