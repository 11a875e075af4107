#pragma once

#include <QLineEdit>
#include <functional>

class QAction;

// A read-only file-name edit with a button that opens a file dialog.
class FileNameEdit : public QLineEdit {
    Q_OBJECT
public:
    // Asks the user for a file, starting from `start`; an empty answer is a cancel.
    using Chooser =
        std::function<QString(QWidget *parent, const QString &start, const QString &filter)>;

    explicit FileNameEdit(QWidget *parent = nullptr);

    // Filters in the "Description|pattern|Description|pattern" form.
    void setFilter(const QString &filter);
    QString filter() const { return m_filter; }
    // The same filter in the form QFileDialog takes.
    QString dialogFilter() const;

    // The button in the edit that runs the dialog.
    QAction *chooseAction() const { return m_choose; }

    // Replaces the file dialog, e.g. in tests; an empty chooser brings it back.
    void setChooser(Chooser chooser);
    // Runs the dialog from the edit's text as the file name; a confirmed choice
    // becomes the text. False when the user cancelled.
    bool choose();

signals:
    void fileChosen(const QString &path);

private:
    QString m_filter;
    Chooser m_chooser;
    QAction *m_choose;
};
