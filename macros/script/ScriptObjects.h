#pragma once

#include "controller/IOState.h"
#include "controller/RealTimeCommand.h"
#include "macros/script/StateObjects.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextStream>
#include <QVariant>

#include <memory>

class ATaskListHolder;
class IMainExecutor;
class LocalScriptVars;

namespace controller {
class CncStatus;
namespace connection {
class Connection;
}
} // namespace controller

namespace executivenode {
class IExecutiveNode;
}

// The task list as macros drive it ($.tasklist). Failures are results: 0.
class TaskListProperty : public QObject
{
    Q_OBJECT
public:
    TaskListProperty(IMainExecutor *executor, ATaskListHolder *holder, QObject *parent);

    // Toggles the feed hold of the running program; with nothing running,
    // asks the operator and starts the task list or the active program as
    // the start key does (IMainExecutor::requestStart).
    Q_INVOKABLE void start_hold();
    // The operator's stop, without keeping the run for a resume.
    Q_INVOKABLE void stop();
    Q_INVOKABLE int is_running() const;
    // 1 when a task for the file was added (replacing every task with the
    // flag); 0 for a path that is no file or while the list runs.
    Q_INVOKABLE int add_task(const QString &path, bool need_overwrite_tasklist = false);

private:
    IMainExecutor *m_executor;
    QPointer<ATaskListHolder> m_holder;
};

// One working head for macros ($.executors[i]). The head is looked up
// again on every use: a head the manager no longer offers reads as empty.
class ExecutiveNodeProperty : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(int tool_type READ toolType CONSTANT)
    Q_PROPERTY(double zero_offset_x READ zeroOffsetX CONSTANT)
    Q_PROPERTY(double zero_offset_y READ zeroOffsetY CONSTANT)
    Q_PROPERTY(double zero_offset_z READ zeroOffsetZ CONSTANT)
    Q_PROPERTY(bool bind_gcode_tool_number READ bindGcodeToolNumber CONSTANT)
    Q_PROPERTY(int gcode_tool_number READ gcodeToolNumber CONSTANT)
public:
    ExecutiveNodeProperty(executivenode::IExecutiveNode *node, QObject *parent);

    executivenode::IExecutiveNode *node() const;
    executivenode::IExecutiveNode *rawNode() const { return m_node; }

    QString name() const;
    int toolType() const;
    double zeroOffsetX() const;
    double zeroOffsetY() const;
    double zeroOffsetZ() const;
    bool bindGcodeToolNumber() const;
    int gcodeToolNumber() const;

    // Activates the head; for a macro that stands for a program line, the
    // program's executor then maps X, Y and Z to the head's axes.
    Q_INVOKABLE void enable();
    // Writes the head's work profile to the controller, and its XY feed
    // rate when the profile overrides feeds (not for a task that overrides
    // the profile or the feed itself).
    Q_INVOKABLE void profile_enable();

private:
    LocalScriptVars *scriptVars() const;
    executivenode::IExecutiveNode *m_node;
};

// The heads the machine offers, one entry each, in the manager's order.
class ExecutiveNodesList : public QObject
{
    Q_OBJECT
public:
    explicit ExecutiveNodesList(QObject *parent);
    // The current entries; entries of heads no longer offered are replaced.
    QList<ExecutiveNodeProperty *> entries();

private:
    QList<ExecutiveNodeProperty *> m_entries;
};

// The extension board ($.ext): outputs, inputs and real-time toggles.
class ExtBoardScript : public QObject
{
    Q_OBJECT
    Q_PROPERTY(StateOutputs *outputs READ outputs CONSTANT)
    Q_PROPERTY(controller::BoardInputsState *inputs READ inputs CONSTANT)
    Q_PROPERTY(BoardRealTimeCommand *rt READ rt CONSTANT)
public:
    ExtBoardScript(controller::CncStatus *status, controller::connection::Connection *connection, QObject *parent);
    StateOutputs *outputs() const { return m_outputs; }
    controller::BoardInputsState *inputs() const { return m_inputs; }
    BoardRealTimeCommand *rt() const { return m_rt; }

private:
    StateOutputs *m_outputs;
    QPointer<controller::BoardInputsState> m_inputs;
    BoardRealTimeCommand *m_rt;
};

// A text file opened by a macro; flushed and closed by close(), when it is
// deleted, and when the run that opened it ends (FileFactory::closeAll).
class FileObj : public QObject
{
    Q_OBJECT
public:
    explicit FileObj(std::unique_ptr<QFile> file, QObject *parent = nullptr);
    ~FileObj() override;

    Q_INVOKABLE QString read();
    Q_INVOKABLE void write(const QString &text);
    Q_INVOKABLE void close();

private:
    std::unique_ptr<QFile> m_file;
    QTextStream m_stream;
};

// $.file: opens text files ("r", "w" or "a"; UTF-8). The files it opened
// are its children: a script that does not close one leaves it to the end
// of the run, never open and unwritten after it.
class FileFactory : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Null for another flag, a missing file to read, or a failed open.
    Q_INVOKABLE FileObj *open(const QString &filePath, const QString &flag = QStringLiteral("r"));
    // Flushes and closes every file opened here (the run ended).
    void closeAll();
};

// One row of the tool database as a macro sees it.
class Tool : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int tool_no MEMBER m_toolNo)
    Q_PROPERTY(double radius MEMBER m_radius)
    Q_PROPERTY(double length MEMBER m_length)
    Q_PROPERTY(double measured_length MEMBER m_measuredLength)
    Q_PROPERTY(QString comment MEMBER m_comment)
public:
    Tool(int toolNo = 0, double radius = 0, double length = 0, double measuredLength = 0,
         const QString &comment = QString());

    int toolNo() const { return m_toolNo; }
    double radius() const { return m_radius; }
    double length() const { return m_length; }
    double measuredLength() const { return m_measuredLength; }
    QString comment() const { return m_comment; }

private:
    int m_toolNo;
    double m_radius;
    double m_length;
    double m_measuredLength;
    QString m_comment;
};

// $.tool_database: rows of the tool table by tool number.
class ToolDatabaseFacade : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE Tool *get_tool(int toolDbNo);
    Q_INVOKABLE Tool *create_tool(int toolNo, double radius, double length, double measuredLength,
                                  const QString &comment);
    Q_INVOKABLE int add_tool(Tool *tool);
    Q_INVOKABLE int update_tool(Tool *tool);
    Q_INVOKABLE int delete_tool(int toolDbNo);
};

// $.user: the user's home folder and the operating system (0).
class User : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString home_directory() const;
    Q_INVOKABLE int os() const { return 0; }
};
