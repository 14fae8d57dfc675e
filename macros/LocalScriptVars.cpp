/*
 * Builds the object graph behind a run's "$" and carries out its calls. The constructor settles on
 * one controller and wires the parts that depend on it; later calls go through the stored pointers
 * and answer with a neutral value when one is null. Text commands leave through sendDirect with
 * the owner as their context, while gotosafe, unhold and the gated real-time bytes first ask
 * mayMove. A refusal reaches the script through the owner's failScript or the script context, and
 * the log when neither is there.
 */
#include "macros/LocalScriptVars.h"

#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/RealTimeCommand.h"
#include "controller/WorkPosition.h"
#include "controller/command/Command.h"
#include "core/Executable.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "core/SharedPtrDelayedDelete.h"
#include "core/UserInterface.h"
#include "execution/ATaskListHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ReportUnits.h"
#include "machine/IExecutiveNodeManager.h"
#include "macros/EvaluableExecutor.h"
#include "macros/script/DatabaseScriptProvider.h"
#include "macros/script/PlainValue.h"
#include "macros/script/ScriptObjects.h"
#include "macros/script/StateObjects.h"
#include "settings/MainSettings.h"

#include <QCoreApplication>
#include <QScriptContext>
#include <QDebug>

#include <cmath>

namespace {
ExecutionContext *contextOf(QObject *owner)
{
    // A cross-cast: QObject does not derive from Executable, so only the run-time type can tell. A
    // null owner, or one that is no Executable, gives a null context.
    auto *executable = dynamic_cast<Executable *>(owner);
    return executable ? executable->context() : nullptr;
}
} // namespace

LocalScriptVars::LocalScriptVars(ScriptVars *vars, QObject *owner, controller::CncDataProvider *provider)
    : QObject(owner)
    , m_vars(vars)
    , m_owner(owner)
{
    ExecutionContext *context = contextOf(owner);
    m_settings = ProgramExecutionContext::heldBy<MainSettings>(context);
    // An explicit provider wins, then the controller of the run's context, then the application's.
    // A context that is a ControllerExecutionContext ends the search even if its controller is
    // null.
    if (!provider) {
        if (auto *controllerContext = qobject_cast<ControllerExecutionContext *>(context))
            provider = controllerContext->controller();
        else if (MainProvider::instance())
            provider = appController();
    }
    m_controller = provider;
    controller::CncStatus *status = provider ? provider->cncStatus() : nullptr;

    m_tasklist = new TaskListProperty(ProgramExecutionContext::heldBy<IMainExecutor>(context),
                                      ProgramExecutionContext::heldBy<ATaskListHolder>(context), this);
    if (controller::config::Config *config = provider ? provider->config() : nullptr)
        m_params = new controller::config::ConfigProperties(config, this);
    m_applicationName = QCoreApplication::applicationName();
    m_executors = new ExecutiveNodesList(this);
    m_rt = new RealTimeCommand(provider ? provider->connection() : nullptr, this);
    // Bytes that cannot start motion pass without a question, so a run that may not move can still
    // send them. For the others a refusal by mayMove also fails the run. The byte is padded to two
    // hex digits, so 9 would read 0x09.
    m_rt->setGate([this](uchar byte) {
        if (!realtime::startsMotion(byte))
            return true;
        return mayMove(byte == realtime::CycleStart
                           ? QStringLiteral("$.rt.start()")
                           : QStringLiteral("$.rt.move_on_hold (byte 0x%1)").arg(int(byte), 2, 16, QLatin1Char('0')));
    });
    m_state = new State(status, this);
    m_outputs = new StateOutputs(status ? status->outputs() : nullptr, this);
    m_file = new FileFactory(this);
    m_toolDatabase = new ToolDatabaseFacade(this);
    m_dbtable = new DatabaseScriptProvider(this);
    m_user = new User(this);
    // In millimetres, whatever the board reports in ($13): the macros write
    // them into lines after "G21".
    if (status) {
        // Naming this object as the receiver ends the connection with it, so the lambda cannot
        // write to a deleted m_mc.
        connect(status, &controller::CncStatus::machinePosChanged, this, [this, status, provider]() {
            m_mc.set(report_units::millimetres(status->machinePosition(), provider));
        });
        // The signal only tells of later changes; without this first reading a script would see
        // the initial coordinates until the machine moved.
        m_mc.set(report_units::millimetres(status->machinePosition(), provider));
    }
    if (controller::WorkPosition *work = provider ? provider->workPosition() : nullptr) {
        connect(work, &controller::WorkPosition::changed, this,
                [this, work, provider]() { m_wc.set(report_units::millimetres(work->position(), provider)); });
        m_wc.set(report_units::millimetres(work->position(), provider));
    }
    m_ext = new ExtBoardScript(status, provider ? provider->connection() : nullptr, this);
    // The names must match the type names in slot signatures, by which the meta-object system
    // finds the types.
    qRegisterMetaType<FileObj *>("FileObj*");
    qRegisterMetaType<Tool *>("Tool*");
}

LocalScriptVars::~LocalScriptVars() = default;

controller::InputsState *LocalScriptVars::inputs() const
{
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    return status ? status->inputs() : nullptr;
}

Coordinates *LocalScriptVars::prb()
{
    // m_vars is a QPointer and turns null if the shared variables are deleted during the run;
    // scripts then get this object's own placeholder, so reading a field of $.prb still works.
    return m_vars ? m_vars->probeCoordinates() : &m_noProbe;
}

ParserState *LocalScriptVars::gc()
{
    return m_vars ? m_vars->parserState() : &m_noParserState;
}

int LocalScriptVars::tc() const
{
    return m_vars ? m_vars->currentTool() : 0;
}

int LocalScriptVars::tn() const
{
    return m_vars ? m_vars->newTool() : 0;
}

int LocalScriptVars::status() const
{
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    return status ? int(status->status()) : 0;
}

QVariantList LocalScriptVars::executors() const
{
    QVariantList list;
    const QList<ExecutiveNodeProperty *> entries = m_executors->entries();
    for (ExecutiveNodeProperty *entry : entries)
        list << QVariant::fromValue(entry);
    return list;
}

// The result is an index into the list that executors() gives, as both walk the same entries: if
// the third entry holds the active node, it is 2. It is -1 when no node is active or the active
// one is not listed.
int LocalScriptVars::currentExecutor() const
{
    const executivenode::IExecutiveNode *active = MainProvider::instance() ? activeExecutiveNode() : nullptr;
    if (!active)
        return -1;
    const QList<ExecutiveNodeProperty *> entries = m_executors->entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i)->node() == active)
            return i;
    }
    return -1;
}

void LocalScriptVars::sendDirect(const QString &text)
{
    controller::ISendQueue *queue = m_controller ? m_controller->sendQueue() : nullptr;
    // The command's context is a shared pointer to the owner, so the owner must already be held by
    // one when sharedFromThis is called. Without a queue or a command context the text is dropped
    // silently.
    auto *context = dynamic_cast<controller::command::CommandContext *>(m_owner);
    if (!queue || !context)
        return;
    queue->send(SharedPtrDelayedDelete::create<controller::command::Command>(text, context->sharedFromThis()));
}

bool LocalScriptVars::mayMove(const QString &call)
{
    auto *context = qobject_cast<ControllerExecutionContext *>(contextOf(m_owner));
    // An empty reason means permission, which is also the answer for a run without a controller
    // context.
    const QString why = context ? context->motionRefusal() : QString();
    if (why.isEmpty())
        return true;
    const QString text = tr("%1 refused: it can move the machine, which is not free for it (%2).").arg(call, why);
    // A script exception does not unwind C++ code, so control comes back here after failScript.
    // Callers must therefore stop on false themselves.
    if (auto *executor = qobject_cast<EvaluableExecutor *>(m_owner))
        executor->failScript(text);
    else
        qWarning().noquote() << "[macro]" << text;
    return false;
}

void LocalScriptVars::savevar(const QString &name, const QScriptValue &value)
{
    QString refused;
    // A copy: the run's objects ($.wc ...) are deleted with the run, while
    // the variable is read by later runs and written to the database.
    const QVariant copy = plain_value::fromScript(value, &refused);
    // The copy is tried before m_vars is looked at, so an unsuitable value is refused even when
    // there is nowhere to keep it.
    if (!refused.isEmpty()) {
        const QString text = tr("$.savevar('%1'): %2 cannot be saved").arg(name, refused);
        // The script context is null when the slot is called from C++ instead of a script; then
        // only the log can tell.
        if (QScriptContext *script = context())
            script->throwError(QScriptContext::TypeError, text);
        else
            qWarning().noquote() << "[macro]" << text;
        return;
    }
    if (m_vars)
        m_vars->savevar(name, copy);
}

QVariant LocalScriptVars::readvar(const QString &name) const
{
    return m_vars ? m_vars->readvar(name) : QVariant();
}

void LocalScriptVars::debug(const QString &message, const QString &category)
{
    // Both texts are filled in by one arg call, so a "%1" inside the message is left as it is.
    qDebug().noquote() << QStringLiteral("[%1] %2").arg(category.isEmpty() ? QStringLiteral("macro") : category, message);
}

void LocalScriptVars::message(const QVariant &text)
{
    // An array such as ["a", "b"] is shown as two lines. A string can convert to a list as well,
    // so it is told apart by its type and shown directly.
    const QString shown = text.canConvert<QStringList>() && text.userType() != QMetaType::QString
                              ? text.toStringList().join(QLatin1Char('\n'))
                              : text.toString();
    AUserInterface *ui = AUserInterface::instance();
    if (!ui)
        return;
    // Within a tool change the message only tells: the change goes on at
    // once, so that a change it refuses stops the machine and the spindle
    // while the operator reads why, not after the box is closed.
    if (m_vars && m_vars->isChangeRunning()) {
        ui->createDialog(ui, ADialog::Information, m_applicationName, shown, {ADialog::Ok});
        return;
    }
    ui->showMessage(m_applicationName, shown);
}

QStringList LocalScriptVars::input(const QString &message, const QStringList &names, const QStringList &defaults)
{
    AUserInterface *ui = AUserInterface::instance();
    // Without a user interface the answer is the same as for a cancelled form.
    return ui ? ui->askParameters(m_applicationName, message, names, defaults) : QStringList();
}

bool LocalScriptVars::confirm(const QString &text)
{
    AUserInterface *ui = AUserInterface::instance();
    // With nobody to ask, the answer is no, so the script does not go on unconfirmed.
    return ui && ui->askToContinue(m_applicationName, text);
}

void LocalScriptVars::wait()
{
    // This does not wait for sent lines to be answered; it returns when the pending events are
    // handled.
    QCoreApplication::processEvents();
}

void LocalScriptVars::gotosafe()
{
    // The settings are tested first because a refused mayMove fails the run, which would be wrong
    // when there is nothing to send.
    if (!m_settings || !mayMove(QStringLiteral("$.gotosafe()")))
        return;
    const QStringList commands = m_settings->safePositionCommands();
    for (const QString &command : commands)
        sendDirect(command);
}

void LocalScriptVars::hold()
{
    m_rt->hold();
}

void LocalScriptVars::unhold()
{
    // Asked under its own name, so that the refusal shows the call the script made.
    if (!mayMove(QStringLiteral("$.unhold()")))
        return;
    m_rt->start();
}

QString LocalScriptVars::num(const QScriptValue &value)
{
    // NaN stands for "no number": whatever the branches below do not accept keeps it and ends in
    // the error path. Testing the type first keeps null and true from being converted to 0 and 1.
    double number = std::nan("");
    if (value.isNumber()) {
        number = value.toNumber();
    } else if (value.isString()) {
        bool ok = false;
        // The whole text must be a number with a decimal point: " 2.5 " gives 2.5, while "2,5" and
        // "12mm" leave NaN.
        const double read = value.toString().trimmed().toDouble(&ok);
        if (ok)
            number = read;
    }
    auto *executor = qobject_cast<EvaluableExecutor *>(m_owner);
    // An owner of another class has no selected units, so millimetres are used.
    if (isGcodeNumber(number))
        return formatGcodeNumber(number, executor ? executor->lineUnits() : GcodeUnits::Millimetres);
    const QString text = tr("$.num(%1): no finite number within what the controller reads, to write into a line").arg(value.toString());
    if (executor)
        executor->failScript(text);
    else if (QScriptContext *script = context())
        script->throwError(QScriptContext::RangeError, text);
    else
        qWarning().noquote() << "[macro]" << text;
    return QString();
}
