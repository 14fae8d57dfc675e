#pragma once

#include "settings/Attribute.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

// The repetition of a task list: a run makes repeatCount passes (0: no end)
// in Cyclic mode, or one pass per cell of a grid of work positions in By
// grid mode, where each pass first moves the work origin to its cell. The
// grid is gridSizeX columns by gridSizeY rows of cellSizeX by cellSizeY,
// with the first cell at the machine position (gridOriginXMpos,
// gridOriginYMpos); cells are indexed row by row (row * gridSizeX + column).
// The visiting order lists cell indexes in the order of the passes, and the
// counter says how many passes of the current run have started.
//
// The base of the task list. The setters of the grid geometry only store
// their values: setStrategy rebuilds the cells and the order (and draws a
// new random order each time it is called with Random). changed() follows
// any change of a member once, on a later turn of the event loop.
class RepeatTaskListAttributes : public QObject
{
    Q_OBJECT
public:
    enum Mode { Off = 0, Cyclic = 1, ByGrid = 2 };
    enum Strategy { Random = 0, HorizontalSerpentine = 1, VerticalSerpentine = 2 };
    // Beyond this a grid builds no cells and no order: the lists alone
    // would take gigabytes.
    static constexpr qint64 maxGridCells = 1000000;

    explicit RepeatTaskListAttributes(QObject *parent = nullptr);
    ~RepeatTaskListAttributes() override;

    int repeatTaskListMode() const { return m_attributes.mode.value(); }
    void setRepeatTaskListMode(int mode) { m_attributes.mode.setValue(mode); }
    bool isRepeatByGrid() const { return repeatTaskListMode() == ByGrid; }
    // Passes of a run; 0 runs until stopped.
    int repeatCount() const { return m_attributes.repeatCount.value(); }
    void setRepeatCount(int count) { m_attributes.repeatCount.setValue(count); }
    // The operator is asked after each pass whether another one follows.
    bool pauseAfterIteration() const { return m_attributes.pauseAfterIteration.value(); }
    void setPauseAfterIteration(bool on) { m_attributes.pauseAfterIteration.setValue(on); }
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

    int strategy() const { return m_attributes.strategy.value(); }
    // Stores the strategy, then always rebuilds the cells from the grid and
    // the order from the strategy (an unknown strategy keeps the order). A
    // grid of more than maxGridCells cells gets no cells and no order, and
    // the log says so.
    void setStrategy(int strategy);

    // Whether another pass follows the current one: repetition on, and no
    // count or passes left (the same rule for Cyclic and By grid).
    bool hasNextIteration() const;
    int iteration() const { return m_attributes.iteration.value(); }
    void setIteration(int n) { m_attributes.iteration.setValue(n); }
    // One pass more; always signals.
    void nextIteration();
    // Back to 0; signals only when it was not 0.
    void resetIteration() { setIteration(0); }

    // The machine XY of every cell, row by row.
    const QList<QPointF> &cells() const { return m_attributes.cells.value(); }
    // Cell indexes in the order of the passes.
    const QList<int> &order() const { return m_attributes.order.value(); }
    // The cell visited at the position of the order; the fallback when the
    // position or the index found there is out of range.
    QPointF cellAt(int position, const QPointF &fallback) const;
    // The cell of the pass the counter stands at; (-1, -1) when none.
    QPointF currentCell() const { return cellAt(iteration(), QPointF(-1, -1)); }
    // The order as decimal numbers joined by ",".
    QString gridOrderText() const;
    // Replaces the order: every ","-separated piece read as a number (empty
    // or not a number: 0), not checked against the grid.
    void setGridOrderText(const QString &text);
    // The order names every cell exactly once (and nothing else): a run
    // over it visits the whole grid and ends.
    bool orderVisitsEveryCellOnce() const;
    // Every member from the other: settings, cells, order and counter.
    void copyAttributes(const RepeatTaskListAttributes &other);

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
        BaseAttribute<int> repeatCount{this, 1};
        BaseAttribute<bool> pauseAfterIteration{this, false};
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

// What a task list run tells of its passes; a child of the list it repeats,
// which the 3D view's grid finds among the list's children.
class TaskListRepeater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A new run begins.
    void reset();
    // Pass number and count of passes (0: no limit).
    void iteration(int iteration, int total);
    // The pass over the current cell has ended.
    void cellCompleted();
};

// The repeater among the list's children; null when there is none.
TaskListRepeater *findTaskListRepeater(QObject *list);
