/*
 * Puts the program's task list, working heads, extension board, files and tool database into
 * objects that macros can call. Most methods check their target, pass the call on, and report
 * failure as 0, null or an empty value. The QObject parent chain does more than own these objects:
 * a head's wrapper climbs it to find the program executor it works for and the LocalScriptVars
 * that send its commands. Heads are held as raw pointers and checked against the manager before
 * use. Files stay children of their factory, so that the end of a run can close them.
 */
#include "macros/script/ScriptObjects.h"

#include "controller/CncStatus.h"
#include "controller/ISendQueue.h"
#include "controller/RealTimeCommand.h"
#include "controller/command/Command.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ATaskListHolder.h"
#include "execution/ExecutiveNodeAxisTransformer.h"
#include "execution/GCodeExecutor.h"
#include "execution/GCodeProgram.h"
#include "execution/IMainExecutor.h"
#include "macros/LocalScriptVars.h"
#include "macros/script/StateObjects.h"
#include "machine/IExecutiveNodeManager.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"
#include "settings/ToolDatabaseSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QtMath>

#include <algorithm>
#include <cmath>

// --- TaskListProperty --------------------------------------------------------

TaskListProperty::TaskListProperty(IMainExecutor *executor, ATaskListHolder *holder, QObject *parent)
    : QObject(parent)
    , m_executor(executor)
    , m_holder(holder)
{
}

void TaskListProperty::start_hold()
{
    // A script starts a run as the operator's start key does: with the
    // question, on a machine at rest; our own run it holds or resumes.
    if (m_executor)
        m_executor->requestStart();
}

void TaskListProperty::stop()
{
    if (m_executor)
        m_executor->stop(false);
}

int TaskListProperty::is_running() const
{
    return m_executor && m_executor->isRunning() ? 1 : 0;
}

int TaskListProperty::add_task(const QString &path, bool need_overwrite_tasklist)
{
    // The holder is watched by a QPointer and may have gone since this object was made.
    if (!m_holder || !m_holder->taskList() || m_holder->isTaskListRunning())
        return 0;
    // Checked before the list is touched: a wrong path with the overwrite flag must not cost the
    // user the existing tasks. A folder is refused too.
    if (!QFileInfo(path).isFile())
        return 0;
    if (need_overwrite_tasklist)
        m_holder->replaceTasks(path);
    else
        m_holder->appendTask(path);
    return 1;
}

// --- executive nodes ---------------------------------------------------------

namespace {
// Null until the MainProvider exists; node() and entries() then behave as if the machine offered
// no heads.
IExecutiveNodeManager *nodeManager()
{
    return MainProvider::instance() ? appExecutiveNodes() : nullptr;
}

// The G-code executor a macro works for: the owner of the outermost program
// executor among the object's ancestors (a bound line's macro run).
GCodeExecutor *programExecutorOf(const QObject *object)
{
    // Keeps climbing after the first match, so the last one found wins: for a macro started from
    // within another program's macro, this is the executor nearest the root.
    ProgramExecutor *outermost = nullptr;
    for (const QObject *o = object; o; o = o->parent()) {
        if (auto *executor = qobject_cast<ProgramExecutor *>(const_cast<QObject *>(o)))
            outermost = executor;
    }
    if (!outermost)
        return nullptr;
    const controller::command::TCommandContext owner = outermost->owner();
    // Null when the owner is something other than a GCodeExecutor; callers then treat the macro as
    // one that stands for no program line.
    return qobject_cast<GCodeExecutor *>(owner.data());
}
} // namespace

ExecutiveNodeProperty::ExecutiveNodeProperty(executivenode::IExecutiveNode *node, QObject *parent)
    : QObject(parent)
    , m_node(node)
{
}

// The stored pointer may outlive its head, so it is only compared with the manager's current list
// and not followed until found there. Every reader goes through here and must use the result, not
// m_node.
executivenode::IExecutiveNode *ExecutiveNodeProperty::node() const
{
    IExecutiveNodeManager *manager = nodeManager();
    return manager && manager->availableNodes().contains(m_node) ? m_node : nullptr;
}

// Searches upwards from the parent for the nearest LocalScriptVars; null when the wrapper hangs
// elsewhere, and then nothing is sent.
LocalScriptVars *ExecutiveNodeProperty::scriptVars() const
{
    for (QObject *o = parent(); o; o = o->parent()) {
        if (auto *vars = qobject_cast<LocalScriptVars *>(o))
            return vars;
    }
    return nullptr;
}

QString ExecutiveNodeProperty::name() const
{
    executivenode::IExecutiveNode *n = node();
    return n ? n->name() : QString();
}

int ExecutiveNodeProperty::toolType() const
{
    executivenode::IExecutiveNode *n = node();
    return n ? int(n->toolType()) : int(controller::Tool::None);
}

double ExecutiveNodeProperty::zeroOffsetX() const
{
    executivenode::IExecutiveNode *n = node();
    return n ? n->zeroOffset().x() : 0.0;
}

double ExecutiveNodeProperty::zeroOffsetY() const
{
    executivenode::IExecutiveNode *n = node();
    return n ? n->zeroOffset().y() : 0.0;
}

double ExecutiveNodeProperty::zeroOffsetZ() const
{
    executivenode::IExecutiveNode *n = node();
    return n ? n->zeroOffset().z() : 0.0;
}

bool ExecutiveNodeProperty::bindGcodeToolNumber() const
{
    executivenode::IExecutiveNode *n = node();
    return n && n->bindGcodeToolNumber();
}

int ExecutiveNodeProperty::gcodeToolNumber() const
{
    executivenode::IExecutiveNode *n = node();
    return n ? n->gcodeToolNumber() : 0;
}

void ExecutiveNodeProperty::enable()
{
    executivenode::IExecutiveNode *n = node();
    if (!n)
        return;
    // The manager needs no check of its own: node() returns a head only when there is a manager
    // that lists it.
    nodeManager()->setActiveNode(n);
    GCodeExecutor *program = programExecutorOf(this);
    if (!program)
        return;
    installExecutiveNodeAxisTransformer(program, QList<int>{n->id()});
}

void ExecutiveNodeProperty::profile_enable()
{
    executivenode::IExecutiveNode *n = node();
    if (!n)
        return;
    // The profile is applied first, and an empty result ends the call. The tests that follow
    // decide only whether a feed rate is sent as well.
    const std::optional<IExecutiveNodeManager::AppliedProfile> applied = nodeManager()->applyWorkProfile(n->workProfileId());
    if (!applied)
        return;
    // A task that sets its own profile or feed keeps it.
    GCodeExecutor *executor = programExecutorOf(this);
    // The overrides are read as properties by name; a program object without them gives false and
    // so does not hold the feed back.
    if (QObject *program = executor ? executor->program() : nullptr) {
        if (program->property("overrideWorkProfile").toBool() || program->property("overrideXYFeedRate").toBool())
            return;
    }
    if (!applied->overrideFeedRate)
        return;
    // The profile's rate is in mm/min; a program whose lines up to the one
    // that runs the macro selected G20 has the board read F in in/min.
    bool inches = false;
    if (const GCodeProgram *program = executor ? executor->program() : nullptr) {
        if (const ProgramData *data = program->programData()) {
            GcodeLineLexer lexer;
            const int last = std::min(executor->currentLineIndex(), data->lineCount() - 1);
            for (int i = 0; i <= last; ++i)
                inches = inchesAfter(*data->line(i), inches, lexer);
        }
    }
    // In an inch program a rate of 2540 mm/min is divided by 25.4 and sent as 100 in/min; sent
    // unconverted, the board would read it as 2540 in/min.
    const double rate = applied->xyFeedRate;
    if (LocalScriptVars *vars = scriptVars())
        vars->sendDirect(QStringLiteral("F")
                         + (inches ? formatGcodeNumber(rate / 25.4, GcodeUnits::Inches) : formatGcodeNumber(rate)));
}

ExecutiveNodesList::ExecutiveNodesList(QObject *parent)
    : QObject(parent)
{
}

// Rebuilds the list in the manager's order but keeps the wrapper of each head already known, so a
// script that compares or holds an entry sees the same object on the next call. New heads get a
// wrapper owned by this list. Without a manager the result is empty.
QList<ExecutiveNodeProperty *> ExecutiveNodesList::entries()
{
    IExecutiveNodeManager *manager = nodeManager();
    const QList<executivenode::IExecutiveNode *> nodes = manager ? manager->availableNodes() : QList<executivenode::IExecutiveNode *>();
    QList<ExecutiveNodeProperty *> entries;
    for (executivenode::IExecutiveNode *node : nodes) {
        ExecutiveNodeProperty *entry = nullptr;
        for (ExecutiveNodeProperty *old : qAsConst(m_entries)) {
            if (old->rawNode() == node)
                entry = old;
        }
        entries << (entry ? entry : new ExecutiveNodeProperty(node, this));
    }
    // Entries a script may still hold stay alive (children) but read empty.
    m_entries = entries;
    return entries;
}

// --- extension board ---------------------------------------------------------

ExtBoardScript::ExtBoardScript(controller::CncStatus *status, controller::connection::Connection *connection,
                               QObject *parent)
    : QObject(parent)
    , m_outputs(new StateOutputs(status ? status->extBoardOutputs() : nullptr, this))
    , m_inputs(status ? status->extBoardInputs() : nullptr)
    , m_rt(new BoardRealTimeCommand(connection, this))
{
}

// --- files -------------------------------------------------------------------

FileObj::FileObj(std::unique_ptr<QFile> file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    // The stream works on the file without owning it. m_file is declared before m_stream, so the
    // stream is destroyed first and never outlives its device; keep that order.
    m_stream.setDevice(m_file.get());
    // Set explicitly, since a Qt 5 text stream otherwise uses the locale's encoding.
    m_stream.setCodec("UTF-8");
}

FileObj::~FileObj()
{
    close();
}

QString FileObj::read()
{
    if (!m_file->isOpen())
        return QString();
    // Each read returns the whole file from the start, not the rest of it. The seek also writes
    // out buffered text first, so a macro reads back what it has just written.
    m_stream.seek(0);
    return m_stream.readAll();
}

void FileObj::write(const QString &text)
{
    // The text stays in the stream's buffer until a flush, a seek or close(). After close() a
    // write does nothing.
    if (m_file->isOpen())
        m_stream << text;
}

void FileObj::close()
{
    // Makes a second call harmless: the script, closeAll and the destructor may all close the same
    // file.
    if (!m_file->isOpen())
        return;
    // The stream has a buffer of its own that QFile does not know about; closing the file first
    // would lose the text still in it.
    m_stream.flush();
    m_file->close();
}

FileObj *FileFactory::open(const QString &filePath, const QString &flag)
{
    QIODevice::OpenMode mode;
    if (flag == QLatin1String("r")) {
        if (!QFileInfo(filePath).isFile())
            return nullptr;
        mode = QIODevice::ReadOnly | QIODevice::Text;
    } else if (flag == QLatin1String("w")) {
        // An existing file is emptied and a missing one created. Opening for reading too lets
        // read() work on what was written.
        mode = QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Text;
    } else if (flag == QLatin1String("a")) {
        // Keeps the present content, and writes go to the end even after a read() has moved to the
        // start.
        mode = QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text;
    } else {
        return nullptr;
    }
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(mode))
        return nullptr;
    // The factory becomes the parent, which is how closeAll finds the file later.
    return new FileObj(std::move(file), this);
}

void FileFactory::closeAll()
{
    // Closes the files but does not delete them: an object still referenced stays valid, reads
    // empty and ignores writes.
    const QList<FileObj *> files = findChildren<FileObj *>(QString(), Qt::FindDirectChildrenOnly);
    for (FileObj *file : files)
        file->close();
}

// --- tools -------------------------------------------------------------------

Tool::Tool(int toolNo, double radius, double length, double measuredLength, const QString &comment)
    : m_toolNo(toolNo)
    , m_radius(radius)
    , m_length(length)
    , m_measuredLength(measuredLength)
    , m_comment(comment)
{
}

namespace {
// False for NaN and the infinities, which a script easily produces: 1/0, or undefined passed as a
// number.
bool isNumber(double v)
{
    return std::isfinite(v);
}

// Needed although create_tool checks its arguments, because a script can assign to a Tool's
// properties afterwards.
bool hasNumbers(const Tool *tool)
{
    return isNumber(tool->radius()) && isNumber(tool->length()) && isNumber(tool->measuredLength());
}
} // namespace

// Gives a detached copy of the first row with this number, or null when there is none. Changing
// its properties leaves the database alone until update_tool is called.
Tool *ToolDatabaseFacade::get_tool(int toolDbNo)
{
    const QList<ToolDatabaseRecord> rows = ToolDatabaseSettings().loadToolsByNumber(toolDbNo);
    if (rows.isEmpty())
        return nullptr;
    const ToolDatabaseRecord &r = rows.first();
    return new Tool(r.toolDbNo(), r.radius(), r.length(), r.measuredLength(), r.comment());
}

Tool *ToolDatabaseFacade::create_tool(int toolNo, double radius, double length, double measuredLength,
                                      const QString &comment)
{
    // Radius and length may be 0 but not negative, while the measured length may have either sign.
    // The new tool exists in memory only; add_tool stores it.
    if (toolNo <= 0 || !isNumber(radius) || radius < 0 || !isNumber(length) || length < 0 || !isNumber(measuredLength))
        return nullptr;
    return new Tool(toolNo, radius, length, measuredLength, comment);
}

int ToolDatabaseFacade::add_tool(Tool *tool)
{
    if (!tool || !hasNumbers(tool))
        return 0;
    ToolDatabaseSettings tools;
    // A number already in the table is refused, so adding never replaces a tool; update_tool is
    // for that.
    if (!tools.loadToolsByNumber(tool->toolNo()).isEmpty())
        return 0;
    // The record takes the length before the radius, the other way round from Tool's constructor.
    // Both are doubles, so the compiler would not notice a swap.
    const ToolDatabaseRecord record(0, tool->toolNo(), tool->length(), tool->radius(), tool->measuredLength(),
                                    tool->comment());
    return tools.saveTool(record) > 0 ? 1 : 0;
}

int ToolDatabaseFacade::update_tool(Tool *tool)
{
    if (!tool || !hasNumbers(tool))
        return 0;
    ToolDatabaseSettings tools;
    QList<ToolDatabaseRecord> rows = tools.loadToolsByNumber(tool->toolNo());
    if (rows.isEmpty())
        return 0;
    // Starts from the stored row and replaces four values, so its id and whatever else it holds
    // are kept. The number is the key of the lookup: a tool whose tool_no was changed updates the
    // row of the new number, or none.
    ToolDatabaseRecord record = rows.first();
    record.setLength(tool->length());
    record.setRadius(tool->radius());
    record.setMeasuredLength(tool->measuredLength());
    record.setComment(tool->comment());
    tools.updateTool(record);
    return 1;
}

int ToolDatabaseFacade::delete_tool(int toolDbNo)
{
    ToolDatabaseSettings tools;
    const QList<ToolDatabaseRecord> rows = tools.loadToolsByNumber(toolDbNo);
    if (rows.isEmpty())
        return 0;
    // Deletes by the row's id, so when several rows share the number the others remain.
    tools.deleteTool(rows.first().id());
    return 1;
}

QString User::home_directory() const
{
    return QDir::homePath();
}
