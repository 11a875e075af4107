#pragma once

#include <QPoint>
#include <QRectF>

class PaneDocument;
class QWidget;

// What tools outside the view ask of a receive pane: its document, where an
// offset is drawn and which offset is at a point, in viewport coordinates.
class PaneGeometry {
public:
    virtual ~PaneGeometry() = default;
    virtual PaneDocument &paneDocument() = 0;
    virtual QWidget *paneViewport() = 0;
    virtual QRectF charRect(qsizetype offset) = 0;
    virtual qsizetype offsetAt(const QPoint &viewportPos) = 0;
    virtual void scrollToOffset(qsizetype offset) = 0;
    // Selects, repaints and tells listening tools.
    virtual void setSelection(qsizetype anchor, qsizetype cursor) = 0;
};
