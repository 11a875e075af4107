#pragma once

#include <QWidget>

class QLabel;

// The splash shown while the main window is created.
class TfrmWelcome : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWelcome(QWidget *parent = nullptr);

    void FormClick();
    void imgWelcomeClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_imgWelcome;
    QLabel *m_label;
};
