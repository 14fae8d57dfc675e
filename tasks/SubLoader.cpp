/*
 * Runs a task's file load as one step and adjusts the loaded program's feeds. doStart() queues
 * loadStep(), which gives the program data its drawing options and converter and then opens the
 * file. The hook set in the constructor calls applyFeedRates() after a load, and the node helpers
 * supply rates both there and in createDxfOptions(). Options taken from a node are stored in the
 * task, so later rate lookups see them.
 */
#include "tasks/SubLoader.h"

#include "controller/Axes.h"
#include "controller/AdvancedMode.h"
#include "core/MainProvider.h"
#include "core/UserInterface.h"
#include "dxf/FileConverter.h"
#include "macros/CommandBinding.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "program/DxfConverter.h"
#include "program/GCodeProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isAdvanced()
{
    AdvancedMode *mode = AdvancedMode::instance();
    return mode && mode->isEnabled();
}

executivenode::ExecutiveNode *nodeById(int id)
{
    ExecutiveNodeManager *nodes = MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
    return nodes ? nodes->nodeById(id) : nullptr;
}

const WorkProfile *profileById(int id)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    return profiles ? profiles->profileById(id) : nullptr;
}

} // namespace

SubLoader::SubLoader(GCodeProgramData *data, ProgramTask *task)
    : QObject(nullptr)
    , TaskProgramBase(task)
    , m_data(data)
{
    // The hook is kept by the program data, so it holds a guarded pointer and does nothing once
    // this loader is gone.
    QPointer<SubLoader> self(this);
    m_data->setAfterLoadHook([self]() {
        if (!self)
            return;
        QElapsedTimer timer;
        timer.start();
        {
            // The blocker lives only for this scope, so that rewriting the feeds does not count as
            // an edit of the program.
            const auto blocker = self->m_data->contentSavedChangeBlocker();
            self->applyFeedRates();
        }
        qDebug() << "[tmp]"
                 << "override elapsed" << timer.elapsed();
    });
}

SubLoader::~SubLoader()
{
    if (m_data)
        m_data->setAfterLoadHook(nullptr);
}

void SubLoader::doStart(ExecutionContext *context)
{
    addStep([this](const Completion &complete, Executable *step) { loadStep(complete, step); });
    // Listeners are told before the base class starts the run, so they hear of the task ahead of
    // its file being opened.
    if (ProgramTaskList *list = taskList())
        emit list->taskAboutToLoad(task());
    CompositeExecutable::doStart(context);
}

void SubLoader::loadStep(const Completion &complete, Executable *step)
{
    ProgramTask *t = task();
    if (!t) {
        complete(false);
        return;
    }
    QPointer<SubLoader> self(this);
    // The provider is set before open(), because converting a drawing asks for the options while
    // the file is being read.
    m_data->setDxfOptionsProvider([self]() { return self ? self->createDxfOptions() : nullptr; });
    m_leftOut.clear();
    m_data->setDxfConverterFactory(dxf::fileConverterFactory([self](const QString &text) {
        if (self)
            self->m_leftOut << text;
    }));
    // An empty string means success; otherwise the text is what the operator is shown.
    const QString error = m_data->open(t->gcodeFile());
    AUserInterface *ui = userInterface();
    if (error.isEmpty()) {
        m_data->printMemoryUsage();
        const QString leftOut = m_leftOut.join(QLatin1Char('\n'));
        m_leftOut.clear();
        if (leftOut.isEmpty()) {
            complete(true);
            return;
        }
        // The operator learns what will not be cut before any of it is.
        qWarning().noquote() << "Task program:" << leftOut;
        // Without a user interface the omissions are only logged and the load still succeeds,
        // whereas an open error further down fails it.
        if (!ui) {
            complete(true);
            return;
        }
        ADialog *dialog = ui->createDialog(this, ADialog::Warning, QString(), leftOut, {ADialog::Ok});
        // The step's context is the receiver, so the connection goes away with the run and a
        // dialog closed later does not complete a step that is over.
        QObject::connect(dialog, &ADialog::finished, step->context(), [complete](ADialog::Action) { complete(true); });
        return;
    }
    if (!ui) {
        qWarning() << "Task program:" << error;
        complete(false);
        return;
    }
    ADialog *dialog = ui->createDialog(this, ADialog::Critical, QString(), error, {});
    QObject::connect(dialog, &ADialog::finished, step->context(), [complete](ADialog::Action) { complete(false); });
}

// Picks one source of feeds, first match wins: the task's own XY feed, then its work profile, then
// its single node, then the fixed blade rates. The profile and single-node cases count only in
// advanced mode. A matched source returns even when it has no usable rate, which leaves the
// program's feeds as they are.
void SubLoader::applyFeedRates()
{
    ProgramTask *t = task();
    if (!t)
        return;
    const TaskAttributes &a = *t;
    const bool advanced = isAdvanced();
    const QList<int> nodes = a.selectedExecutors();
    if (a.overrideXYFeedRate()) {
        m_data->overrideFeeds(a.xyFeedRate(), -1);
        return;
    }
    // Drawings skip the task's work profile and go on to the node cases.
    if (advanced && a.overrideWorkProfile() && !a.isDxfSource()) {
        const WorkProfile *profile = profileById(a.workProfile());
        if (profile && profile->overrideFeedRate() && profile->xyFeedRate() > 0)
            m_data->overrideFeeds(profile->xyFeedRate(), a.tanBladeTurnRate());
        return;
    }
    if (advanced && nodes.size() == 1) {
        const double feed = nodeFeedRate(nodes.first());
        if (feed != -1)
            m_data->overrideFeeds(feed, nodeTurnRate(nodes.first()));
        return;
    }
    // Advanced mode gets here only with no node or several, since a single one has returned above;
    // outside it, a single node gets here too.
    if (!nodes.isEmpty()) {
        const executivenode::ExecutiveNode *first = nodeById(nodes.first());
        if (first && first->toolType() == controller::Tool::TangentialBlade
            && !(a.tanBladeFeedRate() != -1 && a.tanBladeTurnRate() != -1)) {
            constexpr double bladeFeed = 2000;
            constexpr double bladeTurnRate = 5760;
            m_data->overrideFeeds(bladeFeed, bladeTurnRate);
        }
    }
}

// Looks for a feed in order: the task's blade feed cut to a whole number (1200.7 gives 1200), the
// node's work profile if it overrides with a positive rate, then, for drawings only, the node's
// own XY feed. Callers must test for -1 before using the result.
double SubLoader::nodeFeedRate(int nodeId) const
{
    const ProgramTask *t = task();
    if (!t)
        return -1;
    const TaskAttributes &a = *t;
    if (a.tanBladeFeedRate() != -1)
        return int(a.tanBladeFeedRate());
    const executivenode::ExecutiveNode *node = nodeById(nodeId);
    if (!node)
        return -1;
    const WorkProfile *profile = profileById(node->workProfileId());
    if (profile && profile->overrideFeedRate() && profile->xyFeedRate() > 0)
        return profile->xyFeedRate();
    // A node whose profile is gone has no rate: no "F0" reaches the program.
    if (a.isDxfSource() && node->xyFeedRate() > 0)
        return node->xyFeedRate();
    return -1;
}

// The task's own turn rate wins; otherwise it is the maximum the node's work profile holds for the
// node's rotary axis. No node, axis or profile gives 0.
double SubLoader::nodeTurnRate(int nodeId) const
{
    const ProgramTask *t = task();
    if (t && t->tanBladeTurnRate() != -1)
        return t->tanBladeTurnRate();
    const executivenode::ExecutiveNode *node = nodeById(nodeId);
    if (!node || !node->rotaryAxis())
        return 0;
    const WorkProfile *profile = profileById(node->workProfileId());
    return profile ? profile->maxRate(node->rotaryAxis()->name()) : 0;
}

namespace {

// A task's real option as the integer the settings carry, truncated toward
// zero; what no integer holds reads 0, which the conversion refuses as a feed.
int truncated(double value)
{
    // NaN and the infinities are caught first, because converting them to int is undefined.
    if (!std::isfinite(value))
        return 0;
    // Finite values are clamped before the cast, as an out-of-range conversion is undefined too:
    // -2.7 gives -2 and 3e9 gives 2147483647.
    return int(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

// Although const, this writes to the task: a turn rate or XY feed left at -1 is replaced by the
// node's positive value. This happens before the settings are filled, so they carry the replaced
// turn rate.
GcodeToolSettings *SubLoader::createDxfOptions() const
{
    ProgramTask *t = task();
    if (!t || !t->isDxfSource())
        return nullptr;
    TaskAttributes &a = *t;
    const int firstNode = a.selectedExecutors().isEmpty() ? 0 : a.selectedExecutors().first();
    const executivenode::ExecutiveNode *node = a.selectedExecutors().isEmpty() ? nullptr : nodeById(firstNode);
    GcodeToolSettings *settings = nullptr;
    if (node) {
        if (a.tanBladeTurnRate() == -1 && node->rotaryMaxRate() > 0)
            a.setTanBladeTurnRate(node->rotaryMaxRate());
        if (a.xyFeedRate() == -1 && node->xyFeedRate() > 0)
            a.setXyFeedRate(int(node->xyFeedRate()));
        const executivenode::ToolDriver *driver = node->toolDriver();
        // A node without a driver counts as not stepper-driven.
        settings = new GcodeToolSettings(0, driver && driver->type() == executivenode::ToolDriver::Stepper);
        settings->setZAxis(node->verticalAxis() ? node->verticalAxis()->name() : QStringLiteral("Z"));
        settings->setBladeAxis(node->rotaryAxis() ? node->rotaryAxis()->name() : QStringLiteral("A"));
        // Only a pneumatic driver brings its own raise and lower commands; a missing binding gives
        // an empty command.
        if (driver && driver->isPneumatic()) {
            const CommandBinding *deactivation = driver->deactivationBinding();
            const CommandBinding *activation = driver->activationBinding();
            settings->setRaiseCommand(deactivation ? deactivation->command() : QString());
            settings->setLowerCommand(activation ? activation->command() : QString());
        }
    } else {
        settings = new GcodeToolSettings(0, false);
    }
    // A cutting feed the task leaves unset is the node's.
    const double cutFeed = a.tanBladeFeedRate() == -1 && node ? nodeFeedRate(firstNode) : a.tanBladeFeedRate();
    // When neither task nor node gives a feed, the -1 passes through truncation unchanged.
    settings->setCutFeedRate(truncated(cutFeed));
    settings->setDirection(a.direction());
    settings->setTurnRate(truncated(a.tanBladeTurnRate()));
    settings->setActivationAngle(truncated(a.tanBladeActivationAngle()));
    settings->setSurfaceZ(a.workpieceSurfaceZCoord());
    settings->setCutDepth(a.cutDepth());
    settings->setDivingRate(a.divingRate());
    settings->setSafeZ(a.safeZ());
    settings->setArcTolerance(a.arcTollerance());
    return settings;
}
