#include "program/VisualizerProgramData.h"

#include "program/LoadMemoryError.h"

#include "core/AsyncTask.h"
#include "core/LastPostable.h"
#include "core/ObjectHelpers.h"
#include "core/TaskProgressDialog.h"
#include "core/UserInterface.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/ParserLineSource.h"
#include "program/ProgramData.h"
#include "program/SharedParse.h"

#include <QDebug>

#include <limits>
#include <memory>
#include <new>

namespace {
// The channel of the deferred rebuild below this object.
constexpr quint64 kRefreshChannelId = 0x5669735265667265ULL;
} // namespace

VisualizerProgramData::RefreshBlocker::RefreshBlocker(VisualizerProgramData *data)
    : m_data(data)
{
    if (data)
        ++data->m_refreshBlocks;
}

VisualizerProgramData::RefreshBlocker::RefreshBlocker(RefreshBlocker &&other) noexcept
    : m_data(other.m_data)
{
    other.m_data = nullptr;
}

VisualizerProgramData::RefreshBlocker::~RefreshBlocker()
{
    if (m_data)
        --m_data->m_refreshBlocks;
}

VisualizerProgramData::VisualizerProgramData(AProgramData *parent)
    : AProgramData(parent)
    , m_model(new GCodeModel())
{
    connectLines();
}

VisualizerProgramData::~VisualizerProgramData()
{
    delete m_model;
}

VisualizerProgramData *VisualizerProgramData::of(const AProgramData *data)
{
    if (!data)
        return nullptr;
    return data->findChild<VisualizerProgramData *>(QString(), Qt::FindDirectChildrenOnly);
}

void VisualizerProgramData::setVisibleCheck(VisibleCheck check)
{
    m_visibleCheck = std::move(check);
}

void VisualizerProgramData::setParserConfigurator(ParserConfigurator configurator)
{
    m_parserConfigurator = std::move(configurator);
}

void VisualizerProgramData::setModelFinisher(FinisherFactory factory)
{
    m_finisherFactory = std::move(factory);
}

void VisualizerProgramData::setDialogParent(QObject *parent)
{
    m_dialogParent = parent;
}

GCodeGeometry *VisualizerProgramData::geometry()
{
    return m_model->geometry();
}

const GCodeGeometry *VisualizerProgramData::geometry() const
{
    return m_model->geometry();
}

ProgramData *VisualizerProgramData::programData() const
{
    return qobject_cast<ProgramData *>(parentData());
}

ProgramWithData *VisualizerProgramData::program() const
{
    ProgramData *data = programData();
    return data ? data->program() : nullptr;
}

bool VisualizerProgramData::isShown() const
{
    return m_visible && isLoadingOrLoaded();
}

void VisualizerProgramData::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    if (GCodeGeometry *g = geometry())
        g->segmentFlags().clear();
}

void VisualizerProgramData::refresh()
{
    if (!isRefreshEnabled())
        return;
    LastPostable::forId(kRefreshChannelId, this)->post([this]() {
        if (!isRefreshEnabled())
            return;
        // A build the operator aborted left nothing: the text it was for is
        // still to be shown.
        ProgramData *lines = programData();
        if (isUnloaded() && m_rebuildWanted && lines && lines->isLoaded())
            load();
        else
            reloadKeepingModel();
    });
}

void VisualizerProgramData::reloadKeepingModel()
{
    const bool keep = m_keepModel;
    m_keepModel = true;
    const ScopeGuard restore([this, keep]() { m_keepModel = keep; });
    reload(true);
}

void VisualizerProgramData::connectLines()
{
    auto *lines = qobject_cast<AProgramDataLines *>(parentData());
    if (!lines)
        return;
    // A reset replaces the whole program: the old toolpath is of no use while
    // the new one is built.
    connect(lines, &AProgramDataLines::resetEnd, &m_receiver, [this]() {
        if (!isRefreshEnabled())
            return;
        // A caller that collects the errors (opening a program in place of
        // another) puts the old text back when the new one does not fit:
        // the old model stays until the new one is built.
        if (errorSink())
            reloadKeepingModel();
        else
            reload(true);
    });
    // The text was replaced while a build of the old one waits for its
    // worker (the wait runs the event loop; the unload of the old text
    // stopped the worker): the build goes on with the new text. Ending it
    // as cancelled would leave the new text without a toolpath, as the
    // load that the new text asks of this object finds it still loading.
    connect(lines, &AProgramData::dataLoad, &m_receiver, [this]() {
        if (!m_loading)
            return;
        m_redo = true;
        m_textReplaced = true;
        m_stopParse.store(true);
    });
    connect(lines, &AProgramDataLines::insertEnd, &m_receiver, [this]() { refresh(); });
    // A program that goes needs no rebuild of a build aborted before.
    connect(lines, &AProgramData::dataUnload, &m_receiver, [this]() { m_rebuildWanted = false; });
    connect(lines, &AProgramDataLines::removeEnd, &m_receiver, [this]() { refresh(); });
    connect(lines, &AProgramDataLines::lineChanged, &m_receiver, [this]() { refresh(); });
}

int VisualizerProgramData::memUsage() const
{
    const qint64 total = m_model->memUsage() + qint64(sizeof(*this));
    return int(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

void VisualizerProgramData::loadImpl()
{
    m_visible = m_visibleCheck ? m_visibleCheck() : true;
    if (m_loading) {
        // A rebuild asked for while this one waits for its worker (the wait
        // runs the event loop): the running parse is out of date. It is
        // stopped, and the waiting load parses again.
        m_redo = true;
        m_stopParse.store(true);
        return;
    }
    m_loading = true;
    m_rebuildWanted = false;
    const ScopeGuard done([this]() { m_loading = false; });
    // A load that fails or is cancelled leaves the object UNLOADED; the model
    // of the text before the edits must not stay behind as if it described
    // the new one.
    ScopeGuard failed([this]() { m_keepModel = false; });

    for (;;) {
        m_redo = false;
        m_textReplaced = false;
        m_stopParse.store(false);
        ProgramData *lines = programData();
        const int n = lines ? lines->lineCount() : 0;
        if (n <= 0) {
            // Edited down to nothing: the toolpath kept for the rebuild goes.
            if (m_keepModel) {
                delete m_model;
                m_model = new GCodeModel();
            }
            failed.dismiss();
            return;
        }
        if (!m_parserConfigurator)
            throw tr("The toolpath cannot be built: no parser is set up");
        GcodeViewParse parse;
        m_parserConfigurator(&parse);

        const bool visible = m_visible;
        const ModelFinisher finisher = visible && m_finisherFactory ? m_finisherFactory() : ModelFinisher();
        QThread *owner = thread();
        std::unique_ptr<GCodeModel> result;
        QString parseError;
        QString memoryError;
        {
            ThreadTask task(n);
            ParserLineSource source(lines, &task);
            source.setStopFlag(&m_stopParse);
            lines->addTask(&task);
            // Jobs that read the same lines meanwhile (the job time estimate)
            // join this wait: they run alongside the build, under one
            // progress and one cancel, and a failure of any ends them all.
            const auto jobs = std::make_shared<TaskGroup>();
            jobs->add(&task);
            lines->setLoadJobs(jobs);
            const ScopeGuard leave([lines, jobs]() {
                if (lines->loadJobs() == jobs)
                    lines->setLoadJobs(nullptr);
            });
            // A parse on a thread of its own is offered to the jobs that
            // read the same lines (the job time estimate): they take its
            // moves instead of parsing the program again.
            std::shared_ptr<SharedParse> shared;
            if (parse.streams(n)) {
                shared = std::make_shared<SharedParse>(parse.settings().limits, parse.startSpindleSpeed());
                parse.setSharedParse(shared.get());
                lines->offerParse(shared);
            }
            task.start([&, n, shared](AsyncTask *self) {
                // A parse that never ran leaves no reader waiting.
                const ScopeGuard parsed([shared]() {
                    if (shared)
                        shared->abandon();
                });
                std::unique_ptr<GCodeModel> model(parse.parse(&source));
                if (source.isCancelled())
                    return;
                try {
                    if (visible)
                        model->geometry()->segmentFlags().resize(n, model->geometry()->lines().count());
                    // The vertices of the view.
                    if (finisher)
                        finisher(*model, self);
                } catch (const LoadMemoryError &) {
                    throw;
                } catch (const std::bad_alloc &) {
                    // The whole program was read; the model goes before the error is made.
                    model.reset();
                    throw LoadMemoryError(LoadMemoryError::toolpathText(n));
                }
                if (source.isCancelled())
                    return;
                model->moveAllToThread(owner);
                parseError = parse.errorText();
                result = std::move(model);
            });
            TaskProgressDialog dialog(m_dialogParent ? m_dialogParent.data() : static_cast<QObject *>(this));
            try {
                dialog.exec(jobs.get(), tr("Generating visualizer data..."));
                // The build alone was cancelled (an unload of the program
                // stops the jobs reading it).
                if (task.isCancelled())
                    throw CancelException();
            } catch (const CancelException &) {
                // Stopped for a text that replaced the one it read: built
                // again below.
                if (!m_textReplaced) {
                    // Aborted by the operator, also while a rebuild was
                    // pending: the next refresh builds again.
                    m_rebuildWanted = true;
                    throw;
                }
            } catch (const std::bad_alloc &e) {
                // The build, or the estimate that ran alongside, ran out of
                // memory: what it built is freed with the task.
                const auto *known = dynamic_cast<const LoadMemoryError *>(&e);
                memoryError = known ? known->text() : tr("Not enough memory to build the toolpath of this program.");
            } catch (const std::exception &e) {
                // A job that ran alongside failed and ended the build.
                throw tr("The toolpath cannot be built: %1").arg(QString::fromLocal8Bit(e.what()));
            }
        }
        if (!memoryError.isEmpty()) {
            if (QStringList *sink = errorSink()) {
                // The caller puts back the program the model kept was built
                // for, and tells the operator itself.
                qWarning().noquote() << "[gcode_model]" << memoryError;
                sink->append(memoryError);
                failed.dismiss();
                return;
            }
            reportError(memoryError);
            throw memoryError;
        }
        if (m_redo)
            continue;

        if (result && result.get() != m_model) {
            delete m_model;
            m_model = result.release();
        }
        failed.dismiss();
        m_model->dumpInfo();
        m_parseError = parseError;
        if (!parseError.isEmpty())
            reportError(parseError);
        return;
    }
}

void VisualizerProgramData::unloadImpl()
{
    m_visible = false;
    m_parseError.clear();
    if (m_keepModel)
        return;
    GCodeModel *empty = new GCodeModel();
    delete m_model;
    m_model = empty;
}

void VisualizerProgramData::reportError(const QString &error)
{
    qWarning().noquote() << "[gcode_model]" << error;
    if (AUserInterface *ui = AUserInterface::instance()) {
        QObject *parent = m_dialogParent ? m_dialogParent.data() : static_cast<QObject *>(this);
        ui->createDialog(parent, ADialog::Warning, QString(), error, {ADialog::Ok});
    }
}
