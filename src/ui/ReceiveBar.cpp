#include "ui/ReceiveBar.h"

#include "bytes/HexCodec.h"
#include "controls/Captions.h"
#include "controls/pane/ReceivePane.h"
#include "document/PaneDocument.h"
#include "platform/Alerts.h"
#include "platform/ProgramFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

ReceiveBar::ReceiveBar(const Controls &c, Alerts &alerts, QObject *parent)
    : QObject(parent), m_c(c), m_alerts(alerts)
{
}

void ReceiveBar::cbHexDisplayClick()
{
    const bool hex = m_c.cbHexDisplay->isChecked();
    // TCP pane first; a pane that fails to convert keeps its text, and the error
    // goes to the default error report.
    try {
        // The bytes stay as they are; only the form they are shown in changes.
        for (ReceivePane *pane : {m_c.mmReceive, m_c.mmReceiveUDP}) {
            if (hex)
                pane->document().toHex();
            else
                pane->document().fromHex();
        }
    } catch (const HexCodec::ConversionError &e) {
        m_alerts.error(QString::fromStdString(e.what()));
    }
}

void ReceiveBar::btnStopDisplayClick()
{
    m_c.btnStopDisplay->setText(
        m_c.btnStopDisplay->text() != Captions::kShowing ? Captions::kShowing : Captions::kStopped);
}

void ReceiveBar::btnClearReceiveClick()
{
    m_c.mmReceive->clear();
    m_c.mmReceiveUDP->clear();
}

QString ReceiveBar::captureFolder()
{
    return captureFolderFor(QCoreApplication::applicationDirPath());
}

QString ReceiveBar::captureFolderFor(const QString &program)
{
    if (QFileInfo(program).isWritable() && ProgramFolder::ownedByUser(program) &&
        !ProgramFolder::isSystemFolder(program))
        return program;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    return documents;
}

namespace {

QString captureName(const QString &folder, const char *suffix)
{
    // The ISO date can stand in a file name on every system.
    const QDateTime now = QDateTime::currentDateTime();
    return QDir(folder).filePath(QStringLiteral("保存") +
                                 now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                                 now.toString(QStringLiteral("HH.mm.ss")) + QLatin1String(suffix));
}

// The shown text, a piece at a time: a pane of a gigabyte in hex is never made
// whole in memory.
bool writeWhole(const QString &path, const PaneDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = true;
    doc.forEachPiece(0, doc.size(), [&](QByteArrayView piece) {
        ok = ok && file.write(piece.data(), piece.size()) == piece.size();
    });
    return ok && file.flush();
}

} // namespace

void ReceiveBar::btnSaveDataClick()
{
    const QString folder = captureFolder();
    const QString tcpName = captureName(folder, "TCP.txt");
    const QString udpName = captureName(folder, "COM.txt");
    if (!writeWhole(tcpName, m_c.mmReceive->document()) ||
        !writeWhole(udpName, m_c.mmReceiveUDP->document())) {
        m_alerts.warning(QStringLiteral("保存数据失败"));
        return;
    }
    m_alerts.information(QDir::toNativeSeparators(tcpName) + QLatin1Char('\r') +
                         QDir::toNativeSeparators(udpName) + QLatin1Char('\r') +
                         QStringLiteral("保存成功"));
}
