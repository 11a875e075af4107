#pragma once

#include "bytes/Gbk.h"

#include <QAccessibleWidget>

class ReceivePane;

// Lets assistive tools read a receive pane as a read-only multi-line text box.
// Offsets are characters of the decoded text, as the accessibility interfaces count.
class ReceivePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReceivePaneAccessible(ReceivePane *pane);

    static void install();
    // Called by the pane; cheap when no assistive tool is listening.
    static void contentChanged(ReceivePane *pane);
    static void selectionChanged(ReceivePane *pane);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    ReceivePane *pane() const;
    // Decoded text, brought up to date by decoding only what was appended.
    const QString &decoded() const;
    void notifyChange();

    mutable QString m_text;
    mutable Gbk::StreamDecoder m_decoder;
    mutable qsizetype m_decodedBytes = 0;
    mutable quint64 m_generation = ~quint64(0);
};
