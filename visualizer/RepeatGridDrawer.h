#pragma once

#include "machine/MainProviderInheritable.h"
#include "visualizer/ShaderDrawable.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>

class RepeatTaskListAttributes;

// The grid of cells over which a task list repeats its programs ("By grid"),
// drawn as dashed lines in work coordinates, with a cross over every cell
// done. It follows one task list at a time: its repeat settings, whether it
// has enabled tasks, and its repeater's passes, whose counter it forwards
// for the view's text. Given the services, it follows the current list of
// the task list holder, and the next one each time a new list is made.
class RepeatGridDrawer : public ShaderDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit RepeatGridDrawer(QObject *parent = nullptr);
    ~RepeatGridDrawer() override;

    // The list to follow (null: none).
    void setTaskList(RepeatTaskListAttributes *list);
    RepeatTaskListAttributes *taskList() const;

    QColor gridColor() const { return m_gridColor; }
    QPointF currentCell() const { return m_currentCell; }
    QPointF cellSize() const { return QPointF(m_cellSizeX, m_cellSizeY); }
    int gridSizeX() const { return m_gridSizeX; }
    int gridSizeY() const { return m_gridSizeY; }
    QPointF gridOrigin() const { return QPointF(m_originX, m_originY); }
    const QList<QPointF> &completedCells() const { return m_completed; }

    bool updateData() override;

signals:
    void taskListIteration(int iteration, int total);

protected:
    void onInitDone() override;

private:
    void refresh();
    void setUp(RepeatTaskListAttributes *list);
    void updatePosition();

    QPointer<RepeatTaskListAttributes> m_list;
    QColor m_gridColor;
    QPointF m_currentCell;
    double m_cellSizeX = 100.0;
    double m_cellSizeY = 100.0;
    int m_gridSizeX = 1;
    int m_gridSizeY = 1;
    double m_originX = 0.0;
    double m_originY = 0.0;
    QList<QPointF> m_completed;
};
