#include "tasks/SubLoader.h"

#include "controller/Axes.h"
#include "controller/AdvancedMode.h"
#include "core/MainProvider.h"
#include "core/UserInterface.h"
#include "macros/CommandBinding.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "program/DxfConverter.h"
#include "program/GCodeProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"

#include <QDebug>
#include <QElapsedTimer>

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
    QPointer<SubLoader> self(this);
    m_data->setAfterLoadHook([self]() {
        if (!self)
            return;
        QElapsedTimer timer;
        timer.start();
        {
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
    m_data->setDxfOptionsProvider([self]() { return self ? self->createDxfOptions() : nullptr; });
    const QString error = m_data->open(t->attributes.gcodeFile);
    if (error.isEmpty()) {
        m_data->printMemoryUsage();
        complete(true);
        return;
    }
    AUserInterface *ui = userInterface();
    if (!ui) {
        qWarning() << "Task program:" << error;
        complete(false);
        return;
    }
    ADialog *dialog = ui->createDialog(this, ADialog::Critical, QString(), error, {});
    QObject::connect(dialog, &ADialog::finished, step->context(), [complete](ADialog::Action) { complete(false); });
}

void SubLoader::applyFeedRates()
{
    ProgramTask *t = task();
    if (!t)
        return;
    const TaskAttributes &a = t->attributes;
    const bool advanced = isAdvanced();
    const QList<int> nodes = a.selectedExecutors;
    if (a.overrideXYFeedRate) {
        m_data->overrideFeeds(a.XYFeedRate, -1);
        return;
    }
    if (advanced && a.overrideWorkProfile && !a.isDxfSource()) {
        const WorkProfile *profile = profileById(a.workProfile);
        if (profile && profile->overrideFeedRate() && profile->xyFeedRate() > 0)
            m_data->overrideFeeds(profile->xyFeedRate(), a.tanBladeTurnRate);
        return;
    }
    if (advanced && nodes.size() == 1) {
        const double feed = nodeFeedRate(nodes.first());
        if (feed != -1)
            m_data->overrideFeeds(feed, nodeTurnRate(nodes.first()));
        return;
    }
    if (!nodes.isEmpty()) {
        const executivenode::ExecutiveNode *first = nodeById(nodes.first());
        if (first && first->toolType() == controller::Tool::TangentialBlade
            && !(a.tanBladeFeedRate != -1 && a.tanBladeTurnRate != -1)) {
            constexpr double bladeFeed = 2000;
            constexpr double bladeTurnRate = 5760;
            m_data->overrideFeeds(bladeFeed, bladeTurnRate);
        }
    }
}

double SubLoader::nodeFeedRate(int nodeId) const
{
    const ProgramTask *t = task();
    if (!t)
        return -1;
    const TaskAttributes &a = t->attributes;
    if (a.tanBladeFeedRate != -1)
        return int(a.tanBladeFeedRate);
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

double SubLoader::nodeTurnRate(int nodeId) const
{
    const ProgramTask *t = task();
    if (t && t->attributes.tanBladeTurnRate != -1)
        return t->attributes.tanBladeTurnRate;
    const executivenode::ExecutiveNode *node = nodeById(nodeId);
    if (!node || !node->rotaryAxis())
        return 0;
    const WorkProfile *profile = profileById(node->workProfileId());
    return profile ? profile->maxRate(node->rotaryAxis()->name()) : 0;
}

dxf::DxfOptions *SubLoader::createDxfOptions() const
{
    ProgramTask *t = task();
    if (!t || !t->attributes.isDxfSource())
        return nullptr;
    TaskAttributes &a = t->attributes;
    auto *options = new dxf::DxfOptions;
    const executivenode::ExecutiveNode *node = a.selectedExecutors.isEmpty() ? nullptr
                                                                             : nodeById(a.selectedExecutors.first());
    if (node) {
        if (a.tanBladeTurnRate == -1 && node->rotaryMaxRate() > 0)
            a.tanBladeTurnRate = node->rotaryMaxRate();
        if (a.XYFeedRate == -1 && node->xyFeedRate() > 0)
            a.XYFeedRate = node->xyFeedRate();
        const executivenode::ToolDriver *driver = node->toolDriver();
        options->stepper = driver && driver->type() == executivenode::ToolDriver::Stepper;
        options->verticalAxisName = node->verticalAxis() ? node->verticalAxis()->name() : QStringLiteral("Z");
        options->rotaryAxisName = node->rotaryAxis() ? node->rotaryAxis()->name() : QStringLiteral("A");
        if (driver && driver->isPneumatic()) {
            const CommandBinding *deactivation = driver->deactivationBinding();
            const CommandBinding *activation = driver->activationBinding();
            options->deactivationCommand = deactivation ? deactivation->command() : QString();
            options->activationCommand = activation ? activation->command() : QString();
        }
    }
    options->feedRate = a.tanBladeFeedRate;
    options->rotationDirection = a.rotationDirection;
    options->turnRate = a.tanBladeTurnRate;
    options->activationAngle = a.tanBladeActivationAngle;
    options->workpieceSurfaceZ = a.workpieceSurfaceZCoord;
    options->cutDepth = a.cutDepth;
    options->divingRate = a.divingRate;
    options->safeZ = a.safeZ;
    options->arcTolerance = a.arcTollerance;
    return options;
}
