#include "controls/MessageBoxAlerts.h"

#include <QMessageBox>
#include <memory>
#include <utility>

MessageBoxAlerts::~MessageBoxAlerts()
{
    for (QMessageBox *box : std::as_const(m_shown)) {
        box->disconnect();
        delete box;
    }
}

void MessageBoxAlerts::warning(const QString &text)
{
    present(Kind::Warning, text, {});
}

void MessageBoxAlerts::information(const QString &text)
{
    present(Kind::Information, text, {});
}

void MessageBoxAlerts::error(const QString &text)
{
    present(Kind::Error, text, {});
}

QMessageBox *MessageBoxAlerts::makeBox(Kind kind, const QString &text) const
{
    auto *box = new QMessageBox(m_parent);
    switch (kind) {
    case Kind::Warning:
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("警告"));
        break;
    case Kind::Information:
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("信息"));
        break;
    case Kind::Error:
        box->setIcon(QMessageBox::Critical);
        box->setWindowTitle(QStringLiteral("错误"));
        break;
    }
    box->setText(
        QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))); // a lone CR breaks the line
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

bool MessageBoxAlerts::show(Kind kind, const QString &text, std::function<void()> closed)
{
    return present(
        kind, text, closed ? std::move(closed) : [] {});
}

bool MessageBoxAlerts::present(Kind kind, const QString &text, std::function<void()> closed)
{
    if (m_open.contains(text))
        return true;
    m_open.insert(text);
    QMessageBox *box = makeBox(kind, text);
    if (!closed) {
        // A modal caller: it goes on when the box's own loop ends.
        const std::unique_ptr<QMessageBox> owned(box);
        box->exec();
        m_open.remove(text);
        return true;
    }
    m_shown.append(box);
    QObject::connect(box, &QDialog::finished, box, [this, box, text, closed] {
        m_shown.removeOne(box);
        m_open.remove(text);
        box->deleteLater();
        closed();
    });
    box->open(); // modal to the window, without a loop of its own
    return false;
}
