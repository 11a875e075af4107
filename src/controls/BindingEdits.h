#pragma once

class QLineEdit;
class QRadioButton;

// The role and the five edits of the binding panel: what binding reads and what
// the settings store keeps of it.
struct BindingEdits {
    QRadioButton *rbServer = nullptr;
    QRadioButton *rbClient = nullptr;
    QLineEdit *edtRemoteIP = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtUDPPort = nullptr;
    QLineEdit *edtUDPRemoteIP = nullptr;
    QLineEdit *edtUDPRemotePort = nullptr;
};
