/*
 * Shows three kinds of alert as modal boxes through one shared method, which blocks its caller
 * until the box is closed.
 */
#include "controls/MessageBoxAlerts.h"

#include <QMessageBox>

void MessageBoxAlerts::warning(const QString &text)
{
    show(Kind::Warning, text);
}

void MessageBoxAlerts::information(const QString &text)
{
    show(Kind::Information, text);
}

void MessageBoxAlerts::error(const QString &text)
{
    show(Kind::Error, text);
}

void MessageBoxAlerts::show(Kind kind, const QString &text)
{
    // exec() below can deliver events that raise another alert before this call returns. An equal
    // text is then dropped, whatever its kind, while a different one opens a further box.
    if (m_open.contains(text))
        return;
    m_open.insert(text);
    QMessageBox box(m_parent);
    switch (kind) {
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("警告"));
        break;
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("信息"));
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("错误"));
        break;
    }
    box.setText(
        QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))); // a lone CR breaks the line
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    // Once its box is closed, the same text may be shown again.
    m_open.remove(text);
}
