#pragma once

#include <QLineEdit>

// A read-only file-name edit with a button that opens a file dialog.
class FileNameEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FileNameEdit(QWidget *parent = nullptr);

    // Filters in the "Description|pattern|Description|pattern" form.
    void setFilter(const QString &filter);
    QString filter() const { return m_filter; }
    // The same filter in the form QFileDialog takes.
    QString dialogFilter() const;

signals:
    void fileChosen(const QString &path);

private:
    void browse();

    QString m_filter;
};
