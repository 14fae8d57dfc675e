/*
 * Holds the tasks as rows of an item model and, as tasks are added, moved and removed, keeps a run
 * sequence of their programs in the same order. A bound task carries a pointer to its row item and
 * the item holds the task, so a signal from a task can be traced back to its row. Begin and end
 * signals frame changes of the rows, once for a whole batch. The loaded row is a persistent index
 * that follows its item as other rows come and go. Whether the list is saved is told by comparing
 * its written form with the one last saved or loaded.
 */
#include "tasks/ProgramTaskList.h"

#include "core/UserInterface.h"
#include "tasks/ProgramTask.h"
#include "tasks/TaskListSettings.h"
#include "tasks/TaskProgram.h"

#include <QStandardItemModel>

#include <utility>

ProgramTaskList::TaskListWork::TaskListWork(ProgramTaskList *list)
    : m_list(list)
{
}

void ProgramTaskList::TaskListWork::doStart(ExecutionContext *context)
{
    // A list without a repeater runs one pass per run, and counts it; a
    // resumed run carries on with the passes it remembered.
    if (!findTaskListRepeater(m_list)) {
        if (!runObject()->property("restored").toBool())
            m_list->resetIteration();
        m_list->nextIteration();
    }
    CompositeExecutable::doStart(context);
}

QString ProgramTaskList::TaskListWork::executionTimeText() const
{
    // The empty first entry makes the joined text begin with a line break. Disabled tasks are left
    // out but the numbers stay those of the rows: with rows 0 and 2 enabled, the lines are for
    // Task 1 and Task 3.
    QStringList lines{QString()};
    for (int row = 0; row < m_list->count(); ++row) {
        const ProgramTask *task = m_list->task(row);
        if (task->isEnabled())
            lines << QObject::tr("Task %1: %2").arg(row + 1).arg(task->executable()->executionTimeText());
    }
    lines << QObject::tr("Repeated: %1").arg(m_list->iteration());
    lines << QObject::tr("Total: %1").arg(CompositeExecutable::executionTimeText());
    return lines.join(QLatin1Char('\n'));
}

ProgramTaskList::ProgramTaskList(QObject *parent)
    : RepeatTaskListAttributes(parent)
    , m_runSequence(new CompositeExecutable())
    , m_work(new TaskListWork(this))
    , m_model(new QStandardItemModel(0, 1, this))
{
    m_work->addExecutable(m_runSequence);
    // A run is of the list as saved: unsaved changes of a named list are
    // written when its work starts.
    connect(m_work->executableSignals(), &ExecutableSignals::started, this, [this]() {
        if (!isSaved())
            save();
    });
}

ProgramTaskList::~ProgramTaskList()
{
    // The work refers to the run sequence, which refers to the task
    // programs: they go before the tasks do.
    delete std::exchange(m_work, nullptr);
    delete std::exchange(m_runSequence, nullptr);
    // The tasks are children of the list; they must not call back into it
    // while it goes.
    for (QObject *child : children()) {
        if (auto *task = qobject_cast<ProgramTask *>(child))
            disconnect(task, nullptr, this, nullptr);
    }
}

int ProgramTaskList::count() const
{
    return m_model->rowCount();
}

ProgramTask *ProgramTaskList::task(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return m_model->item(row)->data(Qt::UserRole).value<ProgramTask *>();
}

QPersistentModelIndex ProgramTaskList::modelIndex(int row) const
{
    return QPersistentModelIndex(m_model->index(row, 0));
}

// A list at address 0x12ab gives "qitem_0x000012ab". Eight digits is the least width, so longer
// addresses are not cut.
QByteArray ProgramTaskList::itemProperty() const
{
    // One task may be a row of several lists (a list and its copy in the
    // dialog): the name carries the list.
    return QStringLiteral("qitem_0x%1").arg(quintptr(this), 8, 16, QLatin1Char('0')).toLatin1();
}

// The property holds a bare pointer, good only while the item is in the model; onTaskAboutToDelete
// clears it when the row goes.
QStandardItem *ProgramTaskList::itemOf(const ProgramTask *task) const
{
    if (!task)
        return nullptr;
    const QVariant value = task->property(itemProperty().constData());
    return value.isValid() ? static_cast<QStandardItem *>(value.value<void *>()) : nullptr;
}

int ProgramTaskList::rowOfTask(const ProgramTask *task) const
{
    QStandardItem *item = itemOf(task);
    return item ? item->row() : -1;
}

void ProgramTaskList::bindTask(ProgramTask *task, QStandardItem *item)
{
    // moveTask binds a task that is already connected; without the unique flag its slots would run
    // twice for each signal.
    const auto unique = Qt::UniqueConnection;
    connect(task, &ProgramTask::loaded, this, &ProgramTaskList::onTaskLoaded, unique);
    connect(task, &ProgramTask::unloaded, this, &ProgramTaskList::onTaskUnloaded, unique);
    connect(task, &ProgramTask::enabledChanged, this, &ProgramTaskList::updateHasEnabledTasks, unique);
    connect(task, &ProgramTask::changed, this, &ProgramTaskList::onTaskChanged, unique);
    connect(task, &ProgramTask::aboutToDelete, this, &ProgramTaskList::onTaskAboutToDelete, unique);
    task->setProperty(itemProperty().constData(), QVariant::fromValue(static_cast<void *>(item)));
    item->setData(QVariant::fromValue(task), Qt::UserRole);
}

QPersistentModelIndex ProgramTaskList::insertRow(ProgramTask *task, int row)
{
    if (row < 0 || row > count())
        row = count();
    // False inside insertEmptyTasks, which has announced the whole range already.
    const bool announce = !m_inserting;
    if (announce) {
        m_inserting = true;
        emit taskInsertBegin(row, row);
    }
    auto *item = new QStandardItem();
    item->setEditable(false);
    // Bound before the item enters the model, so whoever hears of the new row finds its task
    // there.
    bindTask(task, item);
    m_model->insertRow(row, item);
    if (announce) {
        emit taskInsertEnd();
        m_inserting = false;
    }
    updateHasEnabledTasks();
    return modelIndex(row);
}

// For example, with the programs of A, B and C in the sequence and B removed while it runs, C is
// row 1 but still step 2. A row that does not exist gives -1, which callers pass on to mean the
// end.
int ProgramTaskList::sequencePosition(int row) const
{
    // Positions follow the rows; a removed task that still runs may hold a
    // step of its own, so the position is that of the row's program.
    const ProgramTask *t = task(row);
    return t ? m_runSequence->children().indexOf(t->executable()) : -1;
}

Executable *ProgramTaskList::loadedTaskProgram() const
{
    const ProgramTask *t = task(loadedRow());
    return t ? t->executable() : nullptr;
}

void ProgramTaskList::updateHasEnabledTasks()
{
    bool enabled = false;
    for (int row = 0; row < count() && !enabled; ++row)
        enabled = task(row)->isEnabled();
    if (enabled == m_hasEnabledTasks)
        return;
    m_hasEnabledTasks = enabled;
    emit hasEnabledTasksChanged();
}

void ProgramTaskList::setAllEnabled(bool enabled)
{
    for (int row = 0; row < count(); ++row)
        task(row)->setEnabled(enabled);
}

QByteArray ProgramTaskList::enabledStates() const
{
    QByteArray states;
    for (int row = 0; row < count(); ++row)
        states.append(task(row)->isEnabled() ? '\1' : '\0');
    return states;
}

void ProgramTaskList::setEnabledStates(const QByteArray &states)
{
    // The bytes are matched by row alone: 1, 0, 1 disables the middle one of three tasks. With
    // another count they could switch the wrong tasks, so nothing is changed.
    if (states.size() != count())
        return;
    for (int row = 0; row < count(); ++row)
        task(row)->setEnabled(states.at(row) != '\0');
}

QStringList ProgramTaskList::taskWorkTimes(int n) const
{
    QStringList times;
    for (int row = 0; row < qMin(n, count()); ++row)
        times << QString::number(task(row)->executable()->workElapsedTime());
    return times;
}

void ProgramTaskList::setTaskWorkTimes(const QStringList &times)
{
    for (int row = 0; row < qMin(times.size(), count()); ++row)
        task(row)->executable()->setWorkTimeOffset(times.at(row).toLongLong());
}

void ProgramTaskList::setStartTask(int n)
{
    m_runSequence->setStartStep(n);
}

void ProgramTaskList::repeatWork()
{
    m_work->requeueAll();
}

void ProgramTaskList::setLoadedIndex(const QPersistentModelIndex &index)
{
    // Removing the loaded row has already made the persistent index invalid, so its number comes
    // from m_removedLoadedRow. With row 2 loaded and removed, the later reset reports 2 to -1;
    // from the index alone it would compare -1 with -1 and send nothing.
    const int previous = m_loadedIndex.isValid() ? m_loadedIndex.row() : m_removedLoadedRow;
    const int current = index.isValid() ? index.row() : -1;
    m_loadedIndex = index;
    m_removedLoadedRow = -1;
    if (previous != current)
        emit loadedIndexChanged(previous, current);
}

void ProgramTaskList::resetLoadedIndex()
{
    setLoadedIndex(QPersistentModelIndex());
}

void ProgramTaskList::setSelectedRow(int row)
{
    m_selectedIndex = modelIndex(row);
}

ProgramTask *ProgramTaskList::addTask(const QString &file, int position)
{
    auto *task = new ProgramTask(this);
    task->setGcodeFile(file);
    emit newTaskCreated(task);
    // The position is looked up before the row goes in, while the row number still names the task
    // that the new one goes before.
    m_runSequence->addExecutable(task->executable(), sequencePosition(position));
    insertRow(task, position);
    return task;
}

void ProgramTaskList::openProgram(const QString &file)
{
    if (file.isEmpty())
        return;
    int row = 0;
    bool force = false;
    if (isEmpty()) {
        addTask(file);
    } else {
        if (task(selectedRow()))
            row = selectedRow();
        task(row)->setGcodeFile(file);
        // The row may be loaded with the file it had before, and a load that is not forced would
        // leave that one in place.
        force = true;
    }
    loadTask(row, force);
}

void ProgramTaskList::setTasks(const QStringList &files, bool append)
{
    if (!append) {
        // remove takes the row out before it returns, through onTaskAboutToDelete, so the count
        // drops on each pass even when the program is still busy.
        while (!isEmpty())
            task(count() - 1)->remove();
    }
    for (int i = 0; i < files.size(); ++i) {
        if (i == 0 && !append)
            openProgram(files.first());
        else
            addTask(files.at(i));
    }
}

void ProgramTaskList::insertEmptyTasks(int n, int row)
{
    if (n <= 0)
        return;
    if (row < 0 || row > count())
        row = count();
    m_inserting = true;
    emit taskInsertBegin(row, row + n - 1);
    for (int i = 0; i < n; ++i)
        addTask(QString(), row + i);
    emit taskInsertEnd();
    m_inserting = false;
}

void ProgramTaskList::moveTask(int from, int to)
{
    ProgramTask *moved = task(from);
    if (!moved)
        return;
    if (to < 0 || to > count())
        to = count();
    const bool wasLoaded = m_loadedIndex.isValid() && m_loadedIndex.row() == from;
    QStandardItem *oldItem = itemOf(moved);
    // The program of the task that the new row goes before (the moved task
    // itself when it goes into its own place).
    const ProgramTask *anchor = task(to);
    auto *placeholder = new ProgramTask(this);

    // The run sequence keeps the row order: the stand-in takes the moved
    // program's place, the moved program goes before the anchor's.
    const int oldPosition = m_runSequence->children().indexOf(moved->executable());
    m_runSequence->removeExecutable(moved->executable());
    m_runSequence->addExecutable(placeholder->executable(), oldPosition);
    const Executable *before = anchor == moved ? placeholder->executable() : anchor ? anchor->executable() : nullptr;
    m_runSequence->addExecutable(moved->executable(),
                                 before ? m_runSequence->children().indexOf(const_cast<Executable *>(before)) : -1);

    const QPersistentModelIndex index = insertRow(moved, to);
    if (wasLoaded)
        m_loadedIndex = index;
    bindTask(placeholder, oldItem);
    updateHasEnabledTasks();
}

void ProgramTaskList::removeTasks(int first, int last)
{
    if (first < 0 || first >= count())
        return;
    if (last < 0)
        last = first;
    if (last >= count() || last < first)
        return;
    const bool announce = !m_removing;
    if (announce) {
        m_removing = true;
        emit taskRemoveBegin(first, last);
    }
    // From the last row to the first, since a removal shifts the rows after it and would make the
    // remaining numbers wrong.
    for (int row = last; row >= first; --row) {
        if (ProgramTask *t = task(row))
            t->remove();
    }
    if (announce) {
        emit taskRemoveEnd();
        m_removing = false;
    }
}

void ProgramTaskList::loadTask(int row, bool force)
{
    if (m_work->isRunning())
        return;
    if (ProgramTask *t = task(row))
        t->load(force);
}

bool ProgramTaskList::mayUnload(ProgramWithData *loaded) const
{
    return !loaded || !m_unloadQuestion || m_unloadQuestion(loaded);
}

ProgramTask *ProgramTaskList::senderTask() const
{
    return qobject_cast<ProgramTask *>(sender());
}

void ProgramTaskList::onTaskLoaded()
{
    const int row = rowOfTask(senderTask());
    if (row >= 0)
        setLoadedIndex(modelIndex(row));
}

void ProgramTaskList::onTaskUnloaded()
{
    const int row = rowOfTask(senderTask());
    // Another row may have been loaded meanwhile.
    if (row >= 0 && m_loadedIndex.isValid() && m_loadedIndex.row() != row)
        return;
    resetLoadedIndex();
}

void ProgramTaskList::onTaskChanged()
{
    const int row = rowOfTask(senderTask());
    if (row >= 0)
        emit taskChanged(row);
}

void ProgramTaskList::onTaskAboutToDelete()
{
    ProgramTask *t = senderTask();
    const int row = rowOfTask(t);
    if (row < 0)
        return;
    const bool announce = !m_removing;
    if (announce) {
        m_removing = true;
        emit taskRemoveBegin(row, row);
    }
    // Read before removeRow, which makes the persistent index of this row invalid.
    const bool loaded = m_loadedIndex.isValid() && m_loadedIndex.row() == row;
    // Out of the run at once, unless it is the step running now: that one
    // leaves when it is deleted, once its run has ended.
    Executable *program = t->executable();
    if (m_runSequence->currentStep() != program)
        m_runSequence->removeExecutable(program);
    m_model->removeRow(row);
    t->setProperty(itemProperty().constData(), QVariant());
    // Ends every connection from the task to the list, so the one that waits for the unload has to
    // be made after it.
    disconnect(t, nullptr, this, nullptr);
    if (loaded) {
        // The row is gone; its program lets go later, and then the views
        // hear that the row is no longer loaded.
        m_removedLoadedRow = row;
        connect(t, &ProgramTask::unloaded, this, [this]() {
            // A task loaded meanwhile has set a valid index and cleared the removed row, so the
            // late unload then changes nothing.
            if (!m_loadedIndex.isValid() && m_removedLoadedRow >= 0)
                resetLoadedIndex();
        });
    }
    if (announce) {
        emit taskRemoveEnd();
        m_removing = false;
    }
    updateHasEnabledTasks();
    if (isEmpty())
        emit becomesEmpty();
}

void ProgramTaskList::assign(const ProgramTaskList &other)
{
    m_fileName = other.m_fileName;
    m_ignoreM6TCommand = other.m_ignoreM6TCommand;
    copyAttributes(other);
    // An index belongs to one model, so the other list's are carried over as row numbers. The rows
    // must be in this model first, which is why clone inserts the tasks before it calls assign.
    m_loadedIndex = modelIndex(other.loadedRow());
    m_selectedIndex = modelIndex(other.selectedRow());
}

void ProgramTaskList::assignTasks(const ProgramTaskList &other)
{
    if (count() != other.count())
        return;
    for (int row = 0; row < count(); ++row)
        task(row)->setAttributes(*other.task(row));
    assign(other);
    save();
}

ProgramTaskList *ProgramTaskList::clone() const
{
    auto *copy = new ProgramTaskList(parent());
    for (int row = 0; row < count(); ++row) {
        ProgramTask *t = task(row)->clone();
        // ProgramTask::clone gives the new task this list as its parent; the copy has to own it,
        // or it would go with this list.
        t->setParent(copy);
        copy->insertRow(t, -1);
    }
    copy->assign(*this);
    return copy;
}

bool ProgramTaskList::isSaved() const
{
    return TaskListSettings::write(this, true) == m_saved;
}

// The written form is taken as the saved one only on success. After a failure the earlier form
// stays, and isSaved goes on comparing with that.
bool ProgramTaskList::markSaved(bool ok)
{
    if (ok)
        m_saved = TaskListSettings::write(this, true);
    return ok;
}

bool ProgramTaskList::save()
{
    return markSaved(TaskListSettings::save(this));
}

bool ProgramTaskList::saveAs(const std::function<QString(const QString &)> &ask)
{
    return markSaved(TaskListSettings::saveAs(this, ask));
}

bool ProgramTaskList::load()
{
    QStringList changes;
    const bool loaded = markSaved(TaskListSettings::load(this, &changes));
    // A run of the list follows what the load made of it: the operator
    // learns of it before one starts.
    if (!changes.isEmpty()) {
        // Without a user interface the changes are not shown, and the result of the load is
        // returned all the same.
        if (AUserInterface *ui = TaskProgramBase::userInterface())
            ui->createDialog(this, ADialog::Warning, QString(), changes.join(QLatin1Char('\n')), {ADialog::Ok});
    }
    return loaded;
}

QString ProgramTaskList::taskListFolder()
{
    return TaskListSettings::taskListFolder();
}
