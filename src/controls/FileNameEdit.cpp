/*
 * Fills a read-only edit from a file dialog, or from the chooser set in its place, when the action
 * inside the edit is triggered.
 */
#include "controls/FileNameEdit.h"

#include <QAction>
#include <QFileDialog>
#include <QStyle>

FileNameEdit::FileNameEdit(QWidget *parent)
    : QLineEdit(parent),
      m_choose(addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), TrailingPosition))
{
    setReadOnly(true);
    connect(m_choose, &QAction::triggered, this, &FileNameEdit::choose);
}

void FileNameEdit::setFilter(const QString &filter)
{
    m_filter = filter;
}

QString FileNameEdit::dialogFilter() const
{
    const QStringList parts = m_filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, so a last description without a pattern is left out.
    // "Text|*.txt|All (*.*)|*.*" becomes "Text (*.txt);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A description that names its pattern already is shown as it is.
        const QString named = QLatin1Char('(') + parts[i + 1] + QLatin1Char(')');
        filters << (parts[i].endsWith(named) ? parts[i] : parts[i] + QLatin1Char(' ') + named);
    }
    return filters.join(QLatin1String(";;"));
}

void FileNameEdit::setChooser(Chooser chooser)
{
    m_chooser = std::move(chooser);
}

bool FileNameEdit::choose()
{
    const QString path =
        m_chooser ? m_chooser(this, text(), dialogFilter())
                  : QFileDialog::getOpenFileName(this, QString(), text(), dialogFilter());
    // A cancel keeps the old text and emits nothing.
    if (path.isEmpty())
        return false;
    setText(path);
    // The text is set first, so a handler can already read the new path from the edit.
    emit fileChosen(path);
    return true;
}
