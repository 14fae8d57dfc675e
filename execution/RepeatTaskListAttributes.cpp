#include "execution/RepeatTaskListAttributes.h"

#include <QRandomGenerator>

#include <algorithm>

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
    QList<QPointF> cells;
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c)
            cells << QPointF(gridOriginXMpos() + cellSizeX() * c, gridOriginYMpos() + cellSizeY() * r);
    }
    m_attributes.cells.setValue(cells);

    QList<int> order;
    switch (strategy) {
    case HorizontalSerpentine:
        for (int r = 0; r < ny; ++r) {
            for (int k = 0; k < nx; ++k)
                order << r * nx + (r % 2 == 0 ? k : nx - 1 - k);
        }
        break;
    case VerticalSerpentine:
        for (int c = 0; c < nx; ++c) {
            for (int k = 0; k < ny; ++k)
                order << c + nx * (c % 2 == 0 ? k : ny - 1 - k);
        }
        break;
    case Random:
        for (int i = 0; i < nx * ny; ++i)
            order << i;
        for (int i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[int(QRandomGenerator::global()->bounded(i + 1))]);
        break;
    default:
        return;
    }
    m_attributes.order.setValue(order);
}

QPointF RepeatTaskListAttributes::cellAt(int position, const QPointF &fallback) const
{
    const QList<int> &o = order();
    if (position < 0 || position >= o.size())
        return fallback;
    const int index = o.at(position);
    const QList<QPointF> &c = cells();
    if (index < 0 || index >= c.size())
        return fallback;
    return c.at(index);
}

TaskListRepeater *findTaskListRepeater(QObject *list)
{
    return list ? list->findChild<TaskListRepeater *>() : nullptr;
}
