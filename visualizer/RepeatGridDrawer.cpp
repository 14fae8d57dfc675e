/*
 * Turns one task list's repeat settings into dashed grid lines and a cross for each cell done.
 * Task list signals lead to refresh(), which decides whether there is a grid to show; setUp() then
 * copies the list's numbers into the members, and the next draw calls updateData() to build lines
 * from those copies alone. A change of work offset takes the shorter path through
 * updatePosition(), which only moves the model matrix and leaves the vertices as they are.
 */
#include "visualizer/RepeatGridDrawer.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "execution/ATaskListHolder.h"
#include "execution/RepeatTaskListAttributes.h"
#include "settings/MainSettings.h"

RepeatGridDrawer::RepeatGridDrawer(QObject *parent)
    : ShaderDrawable(parent)
{
}

RepeatGridDrawer::~RepeatGridDrawer() = default;

RepeatTaskListAttributes *RepeatGridDrawer::taskList() const
{
    return m_list.data();
}

void RepeatGridDrawer::onInitDone()
{
    if (controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr)
        connect(status, &controller::CncStatus::workOffsetChanged, this, &RepeatGridDrawer::updatePosition);
    if (ATaskListHolder *holder = taskListHolder()) {
        connect(holder, &ATaskListHolder::newCreated, this, &RepeatGridDrawer::setTaskList);
        setTaskList(holder->taskList());
    }
}

void RepeatGridDrawer::setTaskList(RepeatTaskListAttributes *list)
{
    if (list == m_list.data() && (list || m_list.isNull()))
        return;
    // Everything connected below is undone for the old list and its repeater, or their signals
    // would go on changing this grid.
    if (m_list) {
        disconnect(m_list.data(), nullptr, this, nullptr);
        if (TaskListRepeater *repeater = findTaskListRepeater(m_list.data()))
            disconnect(repeater, nullptr, this, nullptr);
    }
    m_list = list;
    if (list) {
        if (TaskListRepeater *repeater = findTaskListRepeater(list)) {
            connect(repeater, &TaskListRepeater::reset, this, [this]() {
                m_completed.clear();
                emit taskListIteration(0, 1);
            });
            connect(repeater, &TaskListRepeater::iteration, this, &RepeatGridDrawer::taskListIteration);
            connect(repeater, &TaskListRepeater::cellCompleted, this, [this]() {
                // m_currentCell is written by setUp() alone, so the cross goes to the cell stored
                // at the last refresh.
                m_completed << m_currentCell;
                update();
            });
        }
        connect(list, &RepeatTaskListAttributes::hasEnabledTasksChanged, this, &RepeatGridDrawer::refresh);
        connect(list, &RepeatTaskListAttributes::changed, this, &RepeatGridDrawer::refresh);
    }
    refresh();
}

void RepeatGridDrawer::refresh()
{
    RepeatTaskListAttributes *list = m_list.data();
    setUp(list && list->isRepeatByGrid() && list->hasEnabledTasks() ? list : nullptr);
}

void RepeatGridDrawer::setUp(RepeatTaskListAttributes *list)
{
    m_gridSizeX = 0;
    m_gridSizeY = 0;
    m_cellSizeX = 0.0;
    m_cellSizeY = 0.0;
    m_currentCell = QPointF();
    m_originX = 0.0;
    m_originY = 0.0;
    m_gridColor = QColor();
    if (MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr)
        m_gridColor.setNamedColor(settings->color(QStringLiteral("GCodeGrid")));
    m_completed.clear();
    if (list) {
        m_originX = list->gridOriginXMpos();
        m_originY = list->gridOriginYMpos();
        m_gridSizeX = list->gridSizeX();
        m_gridSizeY = list->gridSizeY();
        m_cellSizeX = list->cellSizeX();
        m_cellSizeY = list->cellSizeY();
        const int n = list->iteration();
        // With iteration 3, positions 0 and 1 are crossed as done and position 2 becomes the
        // current cell; at 0 or 1 the loop adds nothing.
        for (int position = 0; position <= n - 2; ++position)
            m_completed << list->cellAt(position, QPointF());
        m_currentCell = list->cellAt(n - 1, QPointF());
    }
    updatePosition();
    update();
}

void RepeatGridDrawer::updatePosition()
{
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    const Vector6D offset = status ? status->workOffset() : Vector6D();
    // An origin of 150 with a work offset of 100 puts the grid at 50.
    setPosition(Vector3D(float(m_originX - offset[0]), float(m_originY - offset[1]), 0.0f));
}

bool RepeatGridDrawer::updateData()
{
    lines.clear();
    const Vector3D color = colorVector(m_gridColor);
    // Both ends carry the start point as data, so it is constant along the line after
    // interpolation.
    const auto edge = [&](float x0, float y0, float x1, float y1, float type) {
        const Vector3D a(x0, y0, 0.0f);
        lines << VertexData(a, color, a, type) << VertexData(Vector3D(x1, y1, 0.0f), color, a, type);
    };
    const float cx = float(m_cellSizeX);
    const float cy = float(m_cellSizeY);
    // A 3 by 2 grid gives 4 lines along Y and 3 along X; a 1 by 1 grid gets no outline, though its
    // crosses are still drawn.
    if (m_gridSizeX > 1 || m_gridSizeY > 1) {
        for (int i = 0; i <= m_gridSizeX; ++i)
            edge(i * cx, 0.0f, i * cx, m_gridSizeY * cy, DATA_TYPE_DASH);
        for (int j = 0; j <= m_gridSizeY; ++j)
            edge(0.0f, j * cy, m_gridSizeX * cx, j * cy, DATA_TYPE_DASH);
    }
    for (const QPointF &cell : qAsConst(m_completed)) {
        // Completed cells are in the same coordinates as the origin, which the model matrix
        // already adds, so it is subtracted here.
        const float dx = float(cell.x() - m_originX);
        const float dy = float(cell.y() - m_originY);
        edge(dx + cx, dy, dx, dy + cy, DATA_TYPE_LINE);
        edge(dx, dy, dx + cx, dy + cy, DATA_TYPE_LINE);
    }
    return true;
}
