#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class Alerts;
class FileNameEdit;
class Outlet;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class RadioGroup;
class ReceivePane;
class SendEngine;

// The file bar: choose a text file, preview its head in the send area, send it
// whole by the send option.
class FileSend : public QObject {
    Q_OBJECT
public:
    struct Controls {
        FileNameEdit *feFileName = nullptr;
        QPlainTextEdit *mmSendData = nullptr;
        QCheckBox *cbHexDisplay = nullptr;
        QCheckBox *cbSendHex = nullptr;
        RadioGroup *rgSendOption = nullptr;
        ReceivePane *mmReceiveUDP = nullptr;
        QCheckBox *cbCycleSend = nullptr;
        QCheckBox *cbAutoSend = nullptr;
        QPushButton *btnSendFile = nullptr;
        QPushButton *btnSendData = nullptr;
    };

    // The largest file that is sent: read whole into memory within the click.
    static constexpr qint64 kLargestFile = qint64(64) << 20;
    static constexpr qint64 kPreviewBytes = 4096;

    FileSend(const Controls &c, SendEngine &engine, Outlet &outlet, Alerts &alerts,
             QObject *parent = nullptr);

    void btnSelFileClick();
    void btnSendFileClick();

    // The size the last preview found; 0 before any.
    qint64 rememberedSize() const { return m_fileSize; }

private:
    bool fileExists() const;
    // The whole file; nullopt after a message has been shown.
    std::optional<QByteArray> readFile();
    void sendUdpPart(const QByteArray &payload);
    void enableSenders();

    const Controls m_c;
    SendEngine &m_engine;
    Outlet &m_outlet;
    Alerts &m_alerts;
    qint64 m_fileSize = 0;
};
