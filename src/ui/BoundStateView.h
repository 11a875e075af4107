#pragma once

#include "controls/BindingEdits.h"
#include "net/Options.h"

class QLabel;
class QPushButton;
class QWidget;
class Shape;
class TitledPanel;

// The binding state as the window shows it: btnActivate's caption, the lamps, the
// panel's title, the status text and the window caption.
class BoundStateView : public BindingView {
public:
    struct Controls : BindingEdits {
        QPushButton *btnActivate = nullptr;
        Shape *shBinding = nullptr;
        Shape *shBindingIn = nullptr;
        TitledPanel *pnSetting = nullptr;
        QLabel *pnStatus = nullptr;
    };

    BoundStateView(const Controls &c, QWidget *form) : m_c(c), m_form(form) {}

    void ShowBoundState() override;
    void ShowUnboundState() override;
    void showDisconnected() override;

    // The window caption; the taskbar shows it as the application title.
    void setCaption(const QString &caption);

private:
    const Controls m_c;
    QWidget *m_form;
};
