#pragma once

#include "core/GenericFactory.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

class AsyncTask;
class SharedParse;
class TaskGroup;

// Base of everything derived from a loaded program: the text and its lines,
// the per-line run states, the toolpath model. A root data object is loaded by
// its program; child data objects load inside the root's dataLoad() and
// unload inside its dataUnload(), so the root's own data is complete while
// they load and still present while they unload.
//
// A load never throws: a failure comes back as its error text (or "Canceled")
// and leaves the object UNLOADED and empty. A load that runs out of memory
// is such a failure too.
class AProgramData : public QObject
{
    Q_OBJECT
public:
    enum State { LOADING = 0, LOADED = 1, UNLOADING = 2, UNLOADED = 3 };
    Q_ENUM(State)

    // Root form.
    explicit AProgramData(QObject *parent = nullptr);
    explicit AProgramData(std::nullptr_t) : AProgramData(static_cast<QObject *>(nullptr)) {}
    // Child form: follows the parent's loads and unloads.
    explicit AProgramData(AProgramData *parentData);
    ~AProgramData() override;

    // A null string on success (and when the object is not UNLOADED), else the
    // error text or "Canceled".
    QString load();
    void unload();
    // While LOADING the work is redone in place without signals; otherwise an
    // unload then a load (skipped when not loaded and onlyIfLoaded is set).
    void reload(bool onlyIfLoaded = false);

    // While set, failures of the loads of this data and the data below it
    // that would be shown to the operator are added to the list instead:
    // the caller collects them and reports them itself. Null ends that.
    void setErrorSink(QStringList *sink) { m_errorSink = sink; }
    // This data's list, or the nearest ancestor's; null when none is set.
    QStringList *errorSink() const;

    State state() const { return m_state; }
    bool isLoaded() const { return m_state == LOADED; }
    bool isUnloaded() const { return m_state == UNLOADED; }
    bool isLoadingOrLoaded() const { return m_state < UNLOADING; }
    AProgramData *parentData() const { return m_parentData; }
    // Number of program data ancestors.
    int depth() const;

    // Registers a background job reading this data; an unload cancels it and
    // waits for its thread before anything is freed.
    void addTask(AsyncTask *task);
    const QList<AsyncTask *> &tasks() const { return m_tasks; }

    // The jobs a load in progress waits for as one, while it waits; null
    // otherwise. A background job reading this data joins them instead of
    // waiting on its own, so that it runs alongside and shares the one
    // progress and cancel.
    std::shared_ptr<TaskGroup> loadJobs() const { return m_loadJobs; }
    void setLoadJobs(std::shared_ptr<TaskGroup> jobs) { m_loadJobs = std::move(jobs); }

    // A parse of this data's lines that a load in progress is about to
    // start, offered to the jobs that would read the same lines: during
    // parseOffered a job may join it (SharedParse::join) and read its moves
    // instead of parsing the lines again. Null outside the offer.
    std::shared_ptr<SharedParse> offeredParse() const { return m_offeredParse; }
    // Emits parseOffered, then closes the offer.
    void offerParse(const std::shared_ptr<SharedParse> &parse);

    virtual int memUsage() const { return 0; }
    int memUsageTotal() const;
    void printMemoryUsage() const;

    // How a new child of class T is set up (see ensureChild).
    template<typename T, typename F>
    void setChildInitializer(F initializer)
    {
        std::function<AProgramData *(AProgramData *)> wrapped = [initializer](AProgramData *child) -> AProgramData * {
            T *typed = static_cast<T *>(child);
            initializer(typed);
            return typed;
        };
        m_childInitializers.insert(generic_factory_detail::typeId<T>(), std::move(wrapped));
    }

    // The child data object of class T, created, set up and announced on first
    // use; it loads at once when this object is loading or loaded.
    template<typename T>
    T *ensureChild()
    {
        T *child = findChild<T *>(QString(), Qt::FindChildrenRecursively);
        if (!child) {
            child = new T(this);
            auto it = m_childInitializers.constFind(generic_factory_detail::typeId<T>());
            if (it != m_childInitializers.constEnd())
                (*it)(child);
            emit childCreated(child);
        }
        if (isLoadingOrLoaded())
            child->load();
        return child;
    }

signals:
    void loadStart();
    void dataLoad();
    void loadEnd(bool success);
    void unloadStart();
    void dataUnload();
    void unloadEnd();
    void childCreated(AProgramData *child);
    // A parse of the lines is offered (offeredParse); only direct
    // connections see it.
    void parseOffered();

protected:
    // Builds the data; reports failure by throwing a QString (the error text)
    // or a CancelException.
    virtual void loadImpl() = 0;
    // Drops everything loadImpl built.
    virtual void unloadImpl() = 0;

protected:
    // Cancels the listed jobs and waits for their threads. The most derived
    // class calls it first in its destructor, while the data the workers read
    // still exists.
    void stopTasks();

private:

    QPointer<AProgramData> m_parentData;
    QObject m_connectionContext;
    State m_state = UNLOADED;
    QHash<quint64, std::function<AProgramData *(AProgramData *)>> m_childInitializers;
    QList<AsyncTask *> m_tasks;
    std::shared_ptr<TaskGroup> m_loadJobs;
    std::shared_ptr<SharedParse> m_offeredParse;
    QStringList *m_errorSink = nullptr;
};
