#pragma once

#include <QScrollArea>

// A scroll area that can fit its content's width (no horizontal scrolling)
// and scroll by dragging the content with the mouse or a finger.
class ScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);

    // The content takes the area's width and the area is at least as wide as
    // the content's minimum, and as its vertical scroll bar beside it while
    // the bar shows (content taller than the area).
    void setFitWidth(bool fit);
    bool fitWidth() const { return m_fitWidth; }
    void setDragScroll(bool drag) { m_dragScroll = drag; }
    bool dragScroll() const { return m_dragScroll; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitBar();

    bool m_fitWidth = false;
    int m_fitMinimum = 0;
    bool m_dragScroll = false;
    // (0, 0): no drag in progress.
    QPoint m_pressPos;
    int m_pressValue = 0;
};
