#pragma once

#include <QFrame>

class QLabel;
class QToolButton;
class QVBoxLayout;

// A panel with a title bar that can roll up to that bar, optionally with a roll
// button and a close button. Children go into body().
class TitledPanel : public QFrame {
    Q_OBJECT
public:
    enum Button { NoButtons = 0, RollButton = 1, CloseButton = 2 };
    explicit TitledPanel(int buttons, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QWidget *body() const { return m_body; }
    QLabel *titleLabel() const { return m_title; }
    // The roll button, or nullptr when the panel has none.
    QToolButton *rollButton() const { return m_rollButton; }

    bool isRolled() const { return m_rolled; }
    // Setting the state the panel already has does nothing.
    void setRolled(bool rolled);

    // The height the panel has when open, or more if its body needs it to show its
    // texts whole; rolled up it keeps only its title bar.
    void setOpenHeight(int height);

signals:
    void rollStateChanged();
    void titleDoubleClicked();
    void closeClicked(); // after the close button has hidden the panel

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void applyHeight();

    QWidget *m_bar;
    QLabel *m_title;
    QToolButton *m_rollButton = nullptr;
    QWidget *m_body;
    bool m_rolled = false;
    int m_openHeight = -1;
};
