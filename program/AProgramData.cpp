/*
 * Drives the life cycle of a tree of data objects around the derived classes' loadImpl() and
 * unloadImpl(). load() goes from UNLOADED through LOADING to LOADED, unload() goes back through
 * UNLOADING, and m_state decides whether either call acts at all. A child hangs on its parent's
 * dataLoad and dataUnload signals and answers them with its own load() and unload(). Jobs
 * registered by addTask() read the data in the background, so unload() and a failed load() end
 * them through stopTasks() before they call unloadImpl().
 */
#include "program/AProgramData.h"

#include "core/AsyncTask.h"
#include "core/Format.h"
#include "core/ObjectHelpers.h"
#include "program/LoadMemoryError.h"
#include "program/SharedParse.h"

#include <QDebug>
#include <QElapsedTimer>

AProgramData::AProgramData(QObject *parent)
    : QObject(parent)
{
}

AProgramData::AProgramData(AProgramData *parentData)
    : QObject(parentData)
    , m_parentData(parentData)
{
    if (parentData) {
        // The text this load() returns is dropped, so a child that fails does not fail its
        // parent's load.
        connect(parentData, &AProgramData::dataLoad, &m_connectionContext, [this]() { load(); });
        connect(parentData, &AProgramData::dataUnload, &m_connectionContext, [this]() { unload(); });
    }
    qDebug() << "[aprog_data]" << "AProgramData::AProgramData" << this;
}

AProgramData::~AProgramData()
{
    // The derived part is already gone here; this catches only jobs that are still listed after
    // the derived destructor.
    stopTasks();
    qDebug() << "[aprog_data]" << "AProgramData::~AProgramData()" << this;
}

QString AProgramData::load()
{
    if (m_state != UNLOADED)
        return QString();

    QElapsedTimer timer;
    timer.start();
    m_state = LOADING;
    // Acts on every way out before dismiss(). The text to return is built first, and
    // loadEnd(false) goes out with the state already UNLOADED.
    ScopeGuard failure([this]() {
        // Jobs started for this load may still read the data: they end
        // before it is freed, as on an unload.
        stopTasks();
        unloadImpl();
        m_state = UNLOADED;
        emit loadEnd(false);
    });
    emit loadStart();
    try {
        loadImpl();
        qDebug() << "[aprog_data]" << this << "Load time: " << timer.elapsed() << "msec";
        timer.restart();
        // The state is still LOADING while the children load inside this signal.
        emit dataLoad();
        qDebug() << "[aprog_data]" << this << "Extra load time: " << timer.elapsed() << "msec";
    } catch (const CancelException &) {
        return tr("Canceled");
    } catch (const QString &error) {
        return error;
    } catch (const std::bad_alloc &e) {
        // Nothing of a failed allocation reaches the event loop.
        const auto *known = dynamic_cast<const LoadMemoryError *>(&e);
        const QString error = known ? known->text() : LoadMemoryError::loadText();
        qWarning().noquote() << "[aprog_data]" << error;
        return error;
    }
    failure.dismiss();
    m_state = LOADED;
    emit loadEnd(true);
    return QString();
}

void AProgramData::unload()
{
    if (m_state != LOADED)
        return;

    QElapsedTimer timer;
    timer.start();
    stopTasks();
    m_state = UNLOADING;
    ScopeGuard done([this]() {
        m_state = UNLOADED;
        emit unloadEnd();
    });
    emit unloadStart();
    unloadImpl();
    qDebug() << "[aprog_data]" << this << "Unload time: " << timer.elapsed() << "msec";
    timer.restart();
    emit dataUnload();
    qDebug() << "[aprog_data]" << this << "Extra unload time: " << timer.elapsed() << "msec";
}

void AProgramData::reload(bool onlyIfLoaded)
{
    switch (m_state) {
    case LOADING:
        unloadImpl();
        loadImpl();
        break;
    case LOADED:
        unload();
        load();
        break;
    case UNLOADING:
    case UNLOADED:
        if (onlyIfLoaded)
            break;
        // unload() does nothing in these two states and load() acts only on UNLOADED, so a reload
        // asked for during an unload has no effect.
        unload();
        load();
        break;
    }
}

void AProgramData::offerParse(const std::shared_ptr<SharedParse> &parse)
{
    if (!parse)
        return;
    m_offeredParse = parse;
    // Closes the offer even if a slot throws; the captured pointer keeps the parse alive until
    // closeOffer() has run.
    const ScopeGuard close([this, parse]() {
        m_offeredParse.reset();
        parse->closeOffer();
    });
    emit parseOffered();
}

QStringList *AProgramData::errorSink() const
{
    for (const AProgramData *data = this; data; data = qobject_cast<const AProgramData *>(data->parent())) {
        if (data->m_errorSink)
            return data->m_errorSink;
    }
    return nullptr;
}

int AProgramData::depth() const
{
    int n = 0;
    for (QObject *p = parent(); p && qobject_cast<AProgramData *>(p); p = p->parent())
        ++n;
    return n;
}

void AProgramData::addTask(AsyncTask *task)
{
    if (!task || m_tasks.contains(task))
        return;
    m_tasks.append(task);
    // The lambda only compares the pointer: when destroyed arrives, the AsyncTask part of the
    // object no longer exists.
    connect(task, &QObject::destroyed, this, [this, task]() { m_tasks.removeAll(task); });
}

void AProgramData::stopTasks()
{
    // The copy keeps the loop valid if m_tasks changes during a wait.
    const QList<AsyncTask *> tasks = m_tasks;
    for (AsyncTask *task : tasks) {
        // Cuts the destroyed handler first, so a job that goes away while ending does not touch
        // the list. The jobs are not deleted here.
        disconnect(task, nullptr, this, nullptr);
        task->cancel();
        task->wait();
    }
    m_tasks.clear();
}

int AProgramData::memUsageTotal() const
{
    int total = memUsage();
    for (QObject *child : children()) {
        if (auto *data = qobject_cast<AProgramData *>(child))
            total += data->memUsageTotal();
    }
    return total;
}

void AProgramData::printMemoryUsage() const
{
    {
        // QDebug writes its line when destroyed, so the inner block ends it before the children
        // print theirs. At depth 2 the line is indented by four dashes.
        QDebug dbg = qDebug();
        dbg << "[aprog_data]";
        dbg.nospace().noquote() << QString(depth() * 2, QLatin1Char('-')) << this << " memory usage: "
                                << formatByteSize(memUsageTotal());
    }
    for (QObject *child : children()) {
        if (auto *data = qobject_cast<AProgramData *>(child))
            data->printMemoryUsage();
    }
}
