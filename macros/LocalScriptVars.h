#pragma once

#include "controller/config/ConfigProperties.h"
#include "controller/IOState.h"
#include "controller/RealTimeCommand.h"
#include "execution/ScriptVars.h"
#include "macros/script/DatabaseScriptProvider.h"
#include "macros/script/ScriptObjects.h"
#include "macros/script/StateObjects.h"

#include <QObject>
#include <QScriptValue>
#include <QScriptable>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class EvaluableExecutor;
class MainSettings;
class ProgramExecutionContext;

namespace controller {
class CncDataProvider;
} // namespace controller

// The global object "$" of a macro run: one per start of an evaluable
// executor (its Qt parent). Signals send lines and end the script (the
// script engine handles them); slots talk to the operator, the log and the
// persistent variables, and write numbers as lines take them; read-only
// properties show the machine state, the configuration, the heads, the task
// list, real-time commands, files, the tool table, database tables and the
// user. The names are the scripts'.
//
// It reaches the program through the run's context: the settings and the
// shared script variables held by it, and the controller it is bound to.
// Whatever the context lacks reads as nothing: variables are not kept and
// read undefined, the probe result, parser state and tools read 0, the safe
// position sends nothing.
class LocalScriptVars : public QObject, protected QScriptable
{
    Q_OBJECT
    Q_PROPERTY(controller::config::ConfigProperties *params READ params CONSTANT)
    Q_PROPERTY(controller::InputsState *inputs READ inputs CONSTANT)
    Q_PROPERTY(Coordinates *wc READ wc CONSTANT)
    Q_PROPERTY(Coordinates *mc READ mc CONSTANT)
    Q_PROPERTY(Coordinates *prb READ prb CONSTANT)
    Q_PROPERTY(ParserState *gc READ gc CONSTANT)
    Q_PROPERTY(int tc READ tc CONSTANT)
    Q_PROPERTY(int tn READ tn CONSTANT)
    Q_PROPERTY(int status READ status CONSTANT)
    Q_PROPERTY(QVariantList executors READ executors CONSTANT)
    Q_PROPERTY(int current_executor READ currentExecutor CONSTANT)
    Q_PROPERTY(TaskListProperty *tasklist READ tasklist CONSTANT)
    Q_PROPERTY(RealTimeCommand *rt READ rt CONSTANT)
    Q_PROPERTY(State *state READ state CONSTANT)
    Q_PROPERTY(StateOutputs *outputs READ outputs CONSTANT)
    Q_PROPERTY(ExtBoardScript *ext READ ext CONSTANT)
    Q_PROPERTY(FileFactory *file READ file CONSTANT)
    Q_PROPERTY(ToolDatabaseFacade *tool_database READ toolDatabase CONSTANT)
    Q_PROPERTY(DatabaseScriptProvider *dbtable READ dbtable CONSTANT)
    Q_PROPERTY(User *user READ user CONSTANT)
public:
    enum SendMode { SYNC = 0, ASYNC = 1 };
    Q_ENUM(SendMode)

    // owner is the run's executor (the parent); the provider, when given,
    // takes the place of the context's controller.
    LocalScriptVars(ScriptVars *vars, QObject *owner, controller::CncDataProvider *provider = nullptr);
    ~LocalScriptVars() override;

    controller::config::ConfigProperties *params() const { return m_params; }
    controller::InputsState *inputs() const;
    Coordinates *wc() { return &m_wc; }
    Coordinates *mc() { return &m_mc; }
    Coordinates *prb();
    ParserState *gc();
    int tc() const;
    int tn() const;
    int status() const;
    QVariantList executors() const;
    int currentExecutor() const;
    TaskListProperty *tasklist() const { return m_tasklist; }
    RealTimeCommand *rt() const { return m_rt; }
    State *state() const { return m_state; }
    StateOutputs *outputs() const { return m_outputs; }
    ExtBoardScript *ext() const { return m_ext; }
    FileFactory *file() const { return m_file; }
    ToolDatabaseFacade *toolDatabase() const { return m_toolDatabase; }
    DatabaseScriptProvider *dbtable() const { return m_dbtable; }
    User *user() const { return m_user; }

    ScriptVars *scriptVars() const { return m_vars; }
    controller::CncDataProvider *controller() const { return m_controller; }
    // A command with the run's executor as its context, handed to the send
    // queue without waiting; an empty text is refused by the queue.
    void sendDirect(const QString &text);
    // Whether the run may set the machine in motion now. Only a run whose
    // context has a motion gate (a background task's) asks; when the gate
    // refuses, the run fails with an error naming the call, and the script
    // gets it as an exception.
    bool mayMove(const QString &call);

signals:
    void send(const QString &text, int mode = SYNC);
    void retval(const QString &text = QString());
    void exit(const QString &text = QString());

public slots:
    // Keeps a plain copy (macros/script/PlainValue.h); what cannot be
    // copied (a function) is refused with a TypeError in the script.
    void savevar(const QString &name, const QScriptValue &value);
    QVariant readvar(const QString &name) const;
    // "[category] message" at debug level; the category "macro" when empty.
    void debug(const QString &message, const QString &category = QString());
    // A modal message; a list shows one text per line. While a tool change
    // runs (ScriptVars::isChangeRunning) it is shown without waiting.
    void message(const QVariant &text);
    // A modal form of parameters ("file:" names get a "..." button): the
    // entered texts in order, an empty list when cancelled.
    QStringList input(const QString &message, const QStringList &names, const QStringList &defaults = QStringList());
    // A modal question with Continue and Cancel, asked before the machine
    // moves on: true only for Continue (Cancel, Escape and closing the box
    // give false).
    bool confirm(const QString &text);
    // Lets pending events run once.
    void wait();
    // The safe-position commands, without waiting for them.
    void gotosafe();
    void hold();
    // The cycle start ('~'): resumes a hold.
    void unhold();
    // A number as the program writes every number of a line
    // (formatGcodeNumber): fixed notation, three decimals in millimetres and
    // four in inches, in the units the run's lines selected so far
    // (millimetres until one selects inches), as the values of brace groups
    // are written. A text that holds a number is taken as that number.
    // Anything else, and a number that is not finite, ends the run with an
    // error naming it: written as a word, it would move the machine to 0 or
    // be refused by the board.
    QString num(const QScriptValue &value);

private:
    QPointer<ScriptVars> m_vars;
    MainSettings *m_settings = nullptr;
    controller::CncDataProvider *m_controller = nullptr;
    QObject *m_owner;
    TaskListProperty *m_tasklist;
    QPointer<controller::config::ConfigProperties> m_params;
    QString m_applicationName;
    ExecutiveNodesList *m_executors;
    RealTimeCommand *m_rt;
    State *m_state;
    StateOutputs *m_outputs;
    Coordinates m_wc;
    Coordinates m_mc;
    FileFactory *m_file;
    ToolDatabaseFacade *m_toolDatabase;
    DatabaseScriptProvider *m_dbtable;
    User *m_user;
    ExtBoardScript *m_ext;
    // Read by scripts when the context has no script variables.
    Coordinates m_noProbe;
    ParserState m_noParserState;
};
