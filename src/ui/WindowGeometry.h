#pragma once

#include <optional>

class QSize;
class QSplitter;
class QWidget;
class TitledPanel;

// The stored geometry of the window: its size and the tops of the two panels
// docked at the bottom of their parents. A top set before the layout has run is
// kept and applied once it has.
class WindowGeometry {
public:
    struct Controls {
        QWidget *pnReceive = nullptr;
        TitledPanel *pnReceiveUDP = nullptr;
        QWidget *pnBottom = nullptr;
        QSplitter *spBottomTop = nullptr;
        QSplitter *spReceive = nullptr;
    };

    WindowGeometry(QWidget *form, const Controls &c) : m_form(form), m_c(c) {}

    int width() const;
    int height() const;
    // A stored size is kept between the smallest window that still shows every
    // panel and the room the screen offers, whatever the number.
    void setWidth(int w);
    void setHeight(int h);
    QSize minimumUsable() const;
    QSize largest() const;

    int receiveUDPTop() const;
    void setReceiveUDPTop(int top);
    int bottomTop() const;
    void setBottomTop(int top);

    // Called once the window has been shown and its layout has settled; tops set
    // before are applied then.
    void setLaidOut();
    void applyPending();

private:
    QWidget *m_form;
    const Controls m_c;
    std::optional<int> m_pendingReceiveUDPTop;
    std::optional<int> m_pendingBottomTop;
    bool m_laidOut = false;
};
