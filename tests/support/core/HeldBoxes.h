#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// Boxes held open, as a user who has not pressed OK yet holds them, for a recording
// Alerts: until the test closes them, what waits for them waits. A box of a text
// already open is answered at once, as the window's is.
class HeldBoxes {
public:
    // False when `closed` waits for the test: the box is open.
    bool show(const QString &text, std::function<void()> closed)
    {
        if (open().contains(text))
            return true;
        m_open.append({text, std::move(closed)});
        return false;
    }
    // The texts of the boxes open now, oldest first.
    QStringList open() const
    {
        QStringList texts;
        for (const auto &box : m_open)
            texts << box.first;
        return texts;
    }
    // Closes the oldest box; what waited for it runs now.
    void closeOldest()
    {
        if (m_open.isEmpty())
            return;
        const std::function<void()> closed = m_open.takeFirst().second;
        closed();
    }

private:
    QList<std::pair<QString, std::function<void()>>> m_open;
};
