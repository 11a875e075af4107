/*
 * Previews a chosen text file and sends it over TCP, UDP or both. Choosing a file reads its head
 * and stores its size in m_fileSize, which the UDP notice prints later. Sending opens the file
 * again by the name in the field, turns it into lines and, if asked, hex bytes, then gives the
 * same payload to TCP first and UDP second. The UDP part disables the send controls before it
 * starts and brings them back through enableSenders.
 */
#include "filesend/FileSend.h"

#include "bytes/Gbk.h"
#include "bytes/HexCodec.h"
#include "controls/Assign.h"
#include "controls/FileNameEdit.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Outlet.h"
#include "filesend/FilePayload.h"
#include "net/OptionItems.h"
#include "platform/Alerts.h"
#include "sending/SendEngine.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
const QString kChooseFile = QStringLiteral("请先选择一个文本文件");
const QString kNotHex = QStringLiteral("含有非16进制数据，不能以16进制模式发送");
const QString kTcpFailed = QStringLiteral("通过TCP发送文件过程中出错，传输被中断，请检查设置");
const QString kUdpFailed = QStringLiteral("通过UDP发送文件过程中出错，传输被中断，请检查设置");
const QString kTooLarge = QStringLiteral("文件超过64MB，不能发送");
} // namespace

FileSend::FileSend(const Controls &c, SendEngine &engine, Outlet &outlet, Alerts &alerts,
                   QObject *parent)
    : QObject(parent), m_c(c), m_engine(engine), m_outlet(outlet), m_alerts(alerts)
{
}

// Also false for an empty name, so both click handlers can rely on this one check.
bool FileSend::fileExists() const
{
    // A directory or a pipe is no file to send: reading a pipe could wait forever.
    return QFileInfo(m_c.feFileName->text()).isFile();
}

void FileSend::btnSelFileClick()
{
    m_c.feFileName->choose();
    if (!fileExists())
        return;
    QFile file(m_c.feFileName->text());
    if (!file.open(QIODevice::ReadOnly)) {
        m_alerts.error(file.errorString());
        return;
    }
    const qint64 size = file.size();
    // This is the size on disk, not the payload's length, which line ends and hex pairing change.
    m_fileSize = size;
    // Only the head is read, whatever the file's size: the last byte of a short
    // file is shown, and an empty file is an empty preview.
    const QByteArray head = file.read(qMin(size, kPreviewBytes));
    // A failed read can return an empty array just as an empty file does, so only the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError) {
        m_alerts.error(file.errorString());
        return;
    }
    QString preview;
    // chopped must not be asked for more characters than there are, hence the 0 for an empty head.
    if (m_c.cbHexDisplay->isChecked())
        preview =
            QString::fromLatin1(HexCodec::FormatHexDisplay(head).chopped(head.isEmpty() ? 0 : 1));
    else
        preview = Gbk::decode(FilePayload::trimmedPreview(head));
    m_c.mmSendData->setPlainText(preview + QLatin1Char('\n') + QStringLiteral("文件共计：") +
                                 QString::number(size) + QStringLiteral("以上是4K以内的预览"));
}

std::optional<QByteArray> FileSend::readFile()
{
    QFile file(m_c.feFileName->text());
    if (!file.open(QIODevice::ReadOnly)) {
        m_alerts.error(file.errorString());
        return std::nullopt;
    }
    // Checked before reading: a larger file is refused whole, never cut short.
    if (file.size() > kLargestFile) {
        m_alerts.warning(kTooLarge);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure; without this check a partial file would go out
    // as if whole.
    if (file.error() != QFileDevice::NoError) {
        m_alerts.error(file.errorString());
        return std::nullopt;
    }
    return bytes;
}

void FileSend::btnSendFileClick()
{
    // One policy serves both the bound check and the TCP part. The check runs before the file is
    // opened, so a refused send reads nothing.
    SendEngine::FailurePolicy policy;
    policy.cause = Cause::FileSend;
    policy.tcpFailed = kTcpFailed;
    if (!m_engine.checkBound(policy))
        return;
    if (!fileExists()) {
        m_alerts.warning(kChooseFile);
        return;
    }
    const std::optional<QByteArray> file = readFile();
    if (!file)
        return;
    QByteArray payload = FilePayload::lines(*file);
    if (m_c.cbSendHex->isChecked()) {
        // The CR LF that lines added are skipped here: a file holding "41 42" becomes the two
        // bytes 0x41 0x42.
        const std::optional<QByteArray> bytes = FilePayload::hexBytes(payload);
        if (!bytes) {
            m_alerts.warning(kNotHex);
            return;
        }
        payload = *bytes;
    }

    const auto option = m_c.rgSendOption->selected<SendOption>();
    const bool tcp = option == SendOption::TcpAndUdp || option == SendOption::TcpOnly;
    const bool udp = option == SendOption::TcpAndUdp || option == SendOption::UdpOnly;
    // With both protocols selected, a failed TCP part also holds back the UDP part.
    if (tcp && !m_engine.SendTcpPart(payload, policy))
        return;
    if (udp)
        sendUdpPart(payload);
}

void FileSend::sendUdpPart(const QByteArray &payload)
{
    m_c.mmReceiveUDP->setBytes(Gbk::encode(QStringLiteral("文件共计：") +
                                           QString::number(m_fileSize) +
                                           QStringLiteral("字节，\r\n请等待...\r\n"
                                                          "您可以取消绑定来结束发送\r\n")));
    // Unticking runs each box's own click handling, which stops its timer.
    if (m_c.cbCycleSend->isChecked())
        Assign::checked(m_c.cbCycleSend, false);
    m_c.cbCycleSend->setEnabled(false);
    if (m_c.cbAutoSend->isChecked())
        Assign::checked(m_c.cbAutoSend, false);
    m_c.cbAutoSend->setEnabled(false);
    m_c.btnSendFile->setEnabled(false);
    m_c.btnSendData->setEnabled(false);

    if (!m_outlet.sendUdp(payload, Cause::FileSend)) {
        m_alerts.warning(kUdpFailed);
        // After a failure the controls return whatever the timed boxes say, so the user can try
        // again.
        enableSenders();
        return;
    }
    // The datagram has left: the send is over, so the controls come back unless a
    // timed sender has been switched on meanwhile.
    if (!m_c.cbCycleSend->isChecked() && !m_c.cbAutoSend->isChecked())
        enableSenders();
}

// Undoes the four disables of sendUdpPart, but only those: boxes unticked there stay unticked.
void FileSend::enableSenders()
{
    m_c.btnSendFile->setEnabled(true);
    m_c.btnSendData->setEnabled(true);
    m_c.cbCycleSend->setEnabled(true);
    m_c.cbAutoSend->setEnabled(true);
}
