#pragma once

#include <QAccessibleWidget>

#include <optional>
#include <vector>

class PaneDocument;
class PaneGeometry;

// Lets assistive tools read a receive pane as a read-only multi-line text box.
// Offsets are characters of the decoded text, as the accessibility interfaces count.
// It reads the pane's document: text is decoded only for the ranges a tool asks for, and a flood is
// announced once a frame with its newest text only, so a listening tool neither doubles the pane's
// memory nor takes the window's time.
class ReceivePaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // `widget` is the pane, which answers PaneGeometry.
    explicit ReceivePaneAccessible(QWidget *widget);

    static void install();
    // Called by the pane; cheap when no assistive tool is listening.
    static void contentChanged(QWidget *pane);
    static void selectionChanged(QWidget *pane);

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

    // The most characters one change notice carries.
    static constexpr qsizetype kNoticeChars = 4096;
    struct Notice {
        bool replaced; // the whole content was replaced, not appended to
        int position;
        QString text;
    };
    // What the next change notice tells, now taken as told; none when nothing changed.
    std::optional<Notice> takeNotice();

private:
    PaneGeometry *pane() const;
    const PaneDocument &doc() const;
    static ReceivePaneAccessible *of(QWidget *pane);
    // Counts the characters appended since the last call.
    void count() const;
    qsizetype charOfByte(qsizetype byteOffset) const;
    qsizetype byteOfChar(qsizetype charIndex) const;
    QString decodeChars(qsizetype from, qsizetype to) const;

    // A character boundary every so many bytes, so that an offset is found by a
    // short walk, however much the pane holds.
    struct Mark {
        qsizetype byte;
        qsizetype chars;
    };
    mutable std::vector<Mark> m_marks{{0, 0}};
    mutable qsizetype m_countedBytes = 0; // a character boundary
    mutable qsizetype m_chars = 0;
    mutable quint64 m_generation = ~quint64(0);
    // What the last change notice told.
    qsizetype m_noticeChars = 0;
    quint64 m_noticeGeneration = ~quint64(0);
};
