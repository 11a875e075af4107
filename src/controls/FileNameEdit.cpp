#include "controls/FileNameEdit.h"

#include <QAction>
#include <QFileDialog>
#include <QStyle>

FileNameEdit::FileNameEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    QAction *open = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), TrailingPosition);
    connect(open, &QAction::triggered, this, &FileNameEdit::browse);
}

void FileNameEdit::setFilter(const QString &filter)
{
    m_filter = filter;
}

QString FileNameEdit::dialogFilter() const
{
    const QStringList parts = m_filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QLatin1String(" (") + parts[i + 1] + QLatin1Char(')');
    return filters.join(QLatin1String(";;"));
}

void FileNameEdit::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), dialogFilter());
    if (path.isEmpty())
        return;
    setText(path);
    emit fileChosen(path);
}
