#pragma once

#include "settings/Attribute.h"

#include <QList>
#include <QObject>
#include <QPointF>

// The repetition of a task list, as far as the views below the task lists
// need it until the task lists are built: the mode, the grid of cells that a
// "By grid" list visits one pass per cell (origin and cell size in machine
// coordinates), the visiting order and the pass counter. The task list
// derives from it and tells whether it has enabled tasks.
class RepeatTaskListAttributes : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Cyclic = 1, ByGrid = 2 };
    enum Strategy { Random = 0, HorizontalSerpentine = 1, VerticalSerpentine = 2 };

    explicit RepeatTaskListAttributes(QObject *parent = nullptr);
    ~RepeatTaskListAttributes() override;

    int repeatTaskListMode() const { return m_attributes.mode.value(); }
    void setRepeatTaskListMode(int mode) { m_attributes.mode.setValue(mode); }
    bool isRepeatByGrid() const { return repeatTaskListMode() == ByGrid; }
    int gridSizeX() const { return m_attributes.gridSizeX.value(); }
    void setGridSizeX(int n) { m_attributes.gridSizeX.setValue(n); }
    int gridSizeY() const { return m_attributes.gridSizeY.value(); }
    void setGridSizeY(int n) { m_attributes.gridSizeY.setValue(n); }
    double cellSizeX() const { return m_attributes.cellSizeX.value(); }
    void setCellSizeX(double size) { m_attributes.cellSizeX.setValue(size); }
    double cellSizeY() const { return m_attributes.cellSizeY.value(); }
    void setCellSizeY(double size) { m_attributes.cellSizeY.setValue(size); }
    double gridOriginXMpos() const { return m_attributes.originX.value(); }
    void setGridOriginXMpos(double x) { m_attributes.originX.setValue(x); }
    double gridOriginYMpos() const { return m_attributes.originY.value(); }
    void setGridOriginYMpos(double y) { m_attributes.originY.setValue(y); }
    int iteration() const { return m_attributes.iteration.value(); }
    void setIteration(int n) { m_attributes.iteration.setValue(n); }

    // Rebuilds the cells from the grid (row by row) and the visiting order.
    void setStrategy(int strategy);
    int strategy() const { return m_attributes.strategy.value(); }
    const QList<QPointF> &cells() const { return m_attributes.cells.value(); }
    const QList<int> &order() const { return m_attributes.order.value(); }
    // The machine X and Y of the cell visited at the position; the fallback
    // when the position or the cell index found there is out of range.
    QPointF cellAt(int position, const QPointF &fallback) const;

    // Whether a pass of the list would run anything.
    virtual bool hasEnabledTasks() const { return false; }

signals:
    // Once, on a later turn of the event loop, for any burst of changes.
    void changed();
    void hasEnabledTasksChanged();

private:
    struct Attributes : AttributeStorage
    {
        BaseAttribute<int> mode{this, Off};
        BaseAttribute<int> gridSizeX{this, 1};
        BaseAttribute<int> gridSizeY{this, 1};
        BaseAttribute<double> cellSizeX{this, 100.0};
        BaseAttribute<double> cellSizeY{this, 100.0};
        BaseAttribute<double> originX{this, 0.0};
        BaseAttribute<double> originY{this, 0.0};
        BaseAttribute<int> strategy{this, Random};
        BaseAttribute<QList<QPointF>> cells{this, QList<QPointF>()};
        BaseAttribute<QList<int>> order{this, QList<int>()};
        BaseAttribute<int> iteration{this, 0};
    };
    Attributes m_attributes;
};

// What a task list run tells of its passes over the grid; a child of the
// list it repeats.
class TaskListRepeater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A new run begins.
    void reset();
    // Pass number and count of passes.
    void iteration(int iteration, int total);
    // The pass over the current cell has ended.
    void cellCompleted();
};

// The repeater among the list's children; null when there is none.
TaskListRepeater *findTaskListRepeater(QObject *list);
