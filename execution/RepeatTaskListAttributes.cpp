/*
 * Holds the state of a repeated task list: an iteration counter and a grid of cell positions with
 * a visiting order. setStrategy() computes both lists from the grid's size, origin and cell size
 * at the time of the call. cellAt() then leads from a visiting position through the order to a
 * cell's point, and the order can also be read and replaced as comma-separated text.
 */
#include "execution/RepeatTaskListAttributes.h"

#include <QDebug>
#include <QRandomGenerator64>

#include <algorithm>
#include <random>
#include <vector>

RepeatTaskListAttributes::RepeatTaskListAttributes(QObject *parent)
    : QObject(parent)
{
    connect(m_attributes.events(), &AttrEvents::changed, this, &RepeatTaskListAttributes::changed);
}

RepeatTaskListAttributes::~RepeatTaskListAttributes() = default;

void RepeatTaskListAttributes::setStrategy(int strategy)
{
    m_attributes.strategy.setValue(strategy);
    const int nx = gridSizeX();
    const int ny = gridSizeY();
    // The product is taken in 64 bits, as 100000 x 100000 would overflow an int before the limit
    // is checked; a size of zero or less gives an empty grid.
    const qint64 count = nx > 0 && ny > 0 ? qint64(nx) * qint64(ny) : 0;
    if (count > maxGridCells) {
        qWarning().noquote() << QStringLiteral("The repeat grid of %1 x %2 cells has more than %3 cells; "
                                               "it gets no cells and no visiting order")
                                    .arg(nx)
                                    .arg(ny)
                                    .arg(maxGridCells);
        m_attributes.cells.setValue({});
        m_attributes.order.setValue({});
        return;
    }

    QList<QPointF> cells;
    cells.reserve(int(count));
    // Cells are stored row by row, so column c of row r has index r * nx + c, which the orders
    // below rely on.
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c)
            cells << QPointF(gridOriginXMpos() + cellSizeX() * c, gridOriginYMpos() + cellSizeY() * r);
    }
    m_attributes.cells.setValue(cells);

    QList<int> order;
    order.reserve(int(count));
    switch (strategy) {
    case HorizontalSerpentine:
        // Odd rows run backwards: 3 columns by 2 rows give 0,1,2,5,4,3.
        for (int r = 0; r < ny; ++r) {
            for (int k = 0; k < nx; ++k)
                order << r * nx + (r % 2 == 0 ? k : nx - 1 - k);
        }
        break;
    case VerticalSerpentine:
        // Odd columns run backwards: the same 3 by 2 grid gives 0,3,4,1,2,5.
        for (int c = 0; c < nx; ++c) {
            for (int k = 0; k < ny; ++k)
                order << c + nx * (c % 2 == 0 ? k : ny - 1 - k);
        }
        break;
    case Random:
        for (int i = 0; i < int(count); ++i)
            order << i;
        // Fisher-Yates shuffle: the pick includes i itself, so an entry may stay where it is.
        for (int i = order.size() - 1; i > 0; --i) {
            std::uniform_int_distribution<int> pick(0, i);
            std::swap(order[i], order[pick(*QRandomGenerator64::global())]);
        }
        break;
    default:
        // Other strategies keep the present order, such as one set from text.
        return;
    }
    m_attributes.order.setValue(order);
}

bool RepeatTaskListAttributes::hasNextIteration() const
{
    // A repeat count of 0 means no limit; with 3, iterations 0 to 2 have a successor and 3 has
    // none.
    return repeatTaskListMode() != Off && (repeatCount() == 0 || iteration() < repeatCount());
}

void RepeatTaskListAttributes::nextIteration()
{
    // A new value always differs, so the change is always announced.
    setIteration(iteration() + 1);
}

QPointF RepeatTaskListAttributes::cellAt(int position, const QPointF &fallback) const
{
    const QList<int> &o = order();
    if (position < 0 || position >= o.size())
        return fallback;
    // Orders set from text are not checked against the cells, hence the second range test.
    const int index = o.at(position);
    const QList<QPointF> &c = cells();
    if (index < 0 || index >= c.size())
        return fallback;
    return c.at(index);
}

QString RepeatTaskListAttributes::gridOrderText() const
{
    QStringList texts;
    texts.reserve(order().size());
    for (int index : order())
        texts << QString::number(index);
    return texts.join(QLatin1Char(','));
}

void RepeatTaskListAttributes::setGridOrderText(const QString &text)
{
    QList<int> list;
    for (const QString &piece : text.split(QLatin1Char(',')))
        list << piece.toInt(); // empty or not a number: 0
    m_attributes.order.setValue(list);
}

bool RepeatTaskListAttributes::orderVisitsEveryCellOnce() const
{
    const QList<int> &o = order();
    const int count = cells().size();
    if (o.size() != count)
        return false;
    // With equal sizes, no index out of range and none repeated, no cell can be left out.
    std::vector<bool> seen(std::size_t(count), false);
    for (int index : o) {
        if (index < 0 || index >= count || seen[std::size_t(index)])
            return false;
        seen[std::size_t(index)] = true;
    }
    return true;
}

void RepeatTaskListAttributes::copyAttributes(const RepeatTaskListAttributes &other)
{
    m_attributes.assign(other.m_attributes);
}

TaskListRepeater *findTaskListRepeater(QObject *list)
{
    return list ? list->findChild<TaskListRepeater *>() : nullptr;
}
