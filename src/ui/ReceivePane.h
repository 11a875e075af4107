#pragma once

#include <QPlainTextEdit>

// Placeholder receive pane: keeps the pane's bytes; replaced by the real widget.
class ReceivePane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReceivePane(QWidget *parent = nullptr);
    QByteArray bytes() const { return m_bytes; }
    void setBytes(const QByteArray &b);
    void appendBytes(const QByteArray &b, bool normaliseLineBreaks = false);
    void clear();
    qsizetype lineCount() const;

signals:
    void keyPressed(char c);

private:
    QByteArray m_bytes;
};
