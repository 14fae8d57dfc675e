/*
 * Plays the machine for a macro without a controller or board. run() cuts the script into units,
 * evaluates them in a new engine and leaves what they asked for in the public fields, which a test
 * reads afterwards. Plain G-code lines and $.send both end in send(), which records the line, lets
 * onSend change the state fields and then publishes them to the script again. A test therefore
 * fills the state fields before run() and moves the machine from onSend. The database functions
 * work on the given database, so what a macro stores there outlasts the run. Only the engine and
 * the list of includes are renewed for each run; recorded results stay until the test clears them.
 */
#pragma once

// The tool-change macros run in a Qt Script engine with a recording `$`
// object: the lines the macros send, the messages they show, the stops they
// ask for, against a "config.db" of the test's making. The units of a macro
// are made and evaluated the way the macro executor does (lines gathered
// while more "{" than "}" were seen; single lines sent with their brace
// expressions replaced; includes evaluated once per run), so the libraries'
// step tables and sensor rules can be checked line by line.

#include "settings/SettingsBase.h"
#include "settings/ToolDatabaseSettings.h"

#include <QMap>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QSqlQuery>
#include <QStringList>

#include <functional>
#include <memory>

namespace toolstest {

class ScriptRig
{
public:
    // The database is borrowed, not owned, and has to outlive the rig. The controller id narrows
    // the rows the script functions see, through tableFilter().
    explicit ScriptRig(SettingsBase *db, int controllerId) : m_db(db), m_controllerId(controllerId) {}

    // What a run did.
    QStringList sent;
    // Holds the texts of $.message and the prompts of $.input together, in the order the script
    // showed them.
    QStringList messages;
    // Counts the calls of $.tasklist.stop. Such a call does not end the script, so lines sent
    // after it are still recorded.
    int stops = 0;
    // Set by $.exit and not reset by run(): while it is true a further run() leaves its loop
    // before the first unit.
    bool exited = false;
    // Text of the script error that ended a run, empty otherwise. run() takes its result from this
    // field, so an old text makes a later run report failure too.
    QString error;
    // Answers of $.input, in order; an empty list is a cancel.
    QList<QStringList> inputAnswers;
    // State the macros read.
    QMap<QString, int> inputs;
    // The probe, position and tool fields reach the script only as copies made by refreshState().
    // A change made in onSend is seen by the statement after the send.
    double prbZ = 0;
    double mcX = 0, mcY = 0;
    double wcX = 0, wcY = 0, wcZ = 0;
    // Copied into $.params once, when the engine is set up; a change during a run shows only in
    // the next one.
    double maxTravelZ = 200;
    int tc = 0;
    // Like maxTravelZ this is copied once per run, whereas tc above is published again after each
    // sent line.
    int tn = 0;
    // Read at the moment the script calls $.state.spindle.status(), so a change counts at once,
    // without a sent line in between.
    int spindle = 0;
    // Variables of $.savevar and $.readvar. They belong to the rig and not to the engine, so they
    // carry over from one run to the next, and a test can set them beforehand.
    QMap<QString, QScriptValue> vars;
    // Called after each sent line, to move the machine or change sensors.
    std::function<void(const QString &)> onSend;

    // The script of the named macro of "tc_macros".
    QString macro(const QString &name) const
    {
        const auto q = m_db->executeQuery(QStringLiteral("SELECT script FROM tc_macros WHERE name = :n ORDER BY id"),
                                          {{QStringLiteral(":n"), name}});
        // An unknown name gives an empty script, which evaluates without an error. A missing
        // include thus shows up only when something it should define is used.
        return q->next() ? q->value(0).toString() : QString();
    }

    // Runs a script as the executor runs a macro; false after a script error.
    bool run(const QString &script)
    {
        // A new engine drops all globals of the previous run. The include list has to be cleared
        // with it, or the libraries would count as loaded in an engine that does not have them.
        m_engine = std::make_unique<QScriptEngine>();
        m_included.clear();
        install();
        for (const QString &unit : units(script)) {
            if (exited)
                break;
            // Each line of a unit ends in a newline, so more than one newline means a block
            // spanning several lines. It is evaluated whole, and its includes are looked up first
            // because its code may call them.
            if (unit.count(QLatin1Char('\n')) > 1) {
                if (!resolveIncludes(unit) || exited)
                    break;
                // A failed evaluation is either a script error, which gives false, or $.exit,
                // which leaves the error empty and counts as a normal end.
                if (!evaluate(unit))
                    return error.isEmpty();
                continue;
            }
            const QString line = unit.trimmed();
            // An include comment standing alone outside braces is a unit of one line and is
            // skipped here. Includes work only inside a block of several lines, which is why
            // call() wraps its code in one.
            if (line.isEmpty() || line.startsWith(QLatin1String("//")))
                continue;
            const QString text = substitute(line);
            if (exited || !error.isEmpty())
                break;
            // A line that only declares something, such as {var toolsNumber = 6}, evaluates to
            // undefined and leaves an empty text, so nothing is sent for it.
            if (!text.trimmed().isEmpty())
                send(text.trimmed());
        }
        return error.isEmpty();
    }
    // A library function called after both libraries were included.
    bool call(const QString &code)
    {
        return run(QStringLiteral("{\n// include \"tc_vlib\"\n// include \"tc_flib\"\n") + code + QStringLiteral("\n}"));
    }
    // Reads a global left by the last run. The engine exists only once run() has been called, so
    // this must not be used before.
    QScriptValue global(const QString &name) const { return m_engine->globalObject().property(name); }

private:
    static QStringList units(const QString &script)
    {
        QStringList result;
        QString current;
        int depth = 0;
        for (const QString &line : script.split(QLatin1Char('\n'))) {
            current += line + QLatin1Char('\n');
            // Braces in strings and comments count as well. The lines "{", "f();" and "}" give
            // depths 1, 1 and 0 and so form one unit, while "G0 X{a}" returns to 0 at once and is
            // a unit of its own.
            depth += line.count(QLatin1Char('{')) - line.count(QLatin1Char('}'));
            if (depth <= 0) {
                result << current;
                current.clear();
                // A surplus closing brace takes the depth below zero; starting again from 0 keeps
                // it from swallowing the opening brace of a later block.
                depth = 0;
            }
        }
        // A block that is never closed is still handed over, so the engine reports the syntax
        // error instead of the text vanishing.
        if (!current.trimmed().isEmpty())
            result << current;
        return result;
    }

    bool resolveIncludes(const QString &unit)
    {
        static const QRegularExpression include(QStringLiteral("//\\s*include\\s+\"([^\"]+)\""));
        auto it = include.globalMatch(unit);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            if (m_included.contains(name))
                continue;
            // The name is noted before its own includes are followed, so two libraries that
            // include each other end the recursion instead of repeating it without end.
            m_included << name;
            const QString script = macro(name);
            // Nested includes are evaluated first, because the including script may use their
            // definitions while it is itself being evaluated.
            if (!resolveIncludes(script) || exited)
                return false;
            if (!evaluate(script))
                return false;
        }
        return true;
    }

    bool evaluate(const QString &code)
    {
        m_engine->evaluate(code);
        if (m_engine->hasUncaughtException()) {
            const QScriptValue e = m_engine->uncaughtException();
            m_engine->clearExceptions();
            // $.exit ends the script by throwing, so it arrives here like any exception. The flag
            // it sets beforehand tells it apart and keeps it from being recorded as an error.
            if (!exited)
                error = e.toString() + QStringLiteral(" line ") + QString::number(m_engine->uncaughtExceptionLineNumber());
            return false;
        }
        return true;
    }

    QString substitute(const QString &line)
    {
        QString out;
        int i = 0;
        while (i < line.size()) {
            if (line.at(i) != QLatin1Char('{')) {
                out += line.at(i++);
                continue;
            }
            int depth = 0;
            int j = i;
            for (; j < line.size(); ++j) {
                // Counts nested braces, so an expression holding an object literal or a function
                // body is taken up to its own closing brace and not to the first one.
                depth += line.at(j) == QLatin1Char('{') ? 1 : line.at(j) == QLatin1Char('}') ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // Only the text between the braces is evaluated, so it runs as a plain expression or
            // statement in the global scope and can use variables set by earlier lines.
            const QScriptValue v = m_engine->evaluate(line.mid(i + 1, j - i - 1));
            if (m_engine->hasUncaughtException()) {
                error = m_engine->uncaughtException().toString();
                m_engine->clearExceptions();
                return QString();
            }
            if (v.isNumber()) {
                QString n = QString::number(v.toNumber(), 'f', 4);
                // Cuts trailing zeros and then the point: 12.5 becomes "12.5000" and then "12.5",
                // 10 becomes "10.0000" and then "10". Once the point is gone the loop stops, which
                // saves the zero of 10.
                while (n.contains(QLatin1Char('.')) && (n.endsWith(QLatin1Char('0')) || n.endsWith(QLatin1Char('.'))))
                    n.chop(1);
                out += n;
            } else if (!v.isUndefined()) {
                out += v.toString();
            }
            i = j + 1;
        }
        return out;
    }

    void send(const QString &line)
    {
        sent << line;
        // The callback runs after the line is recorded and before the state is published. In the
        // other order the script would read the sensors as they were before the line.
        if (onSend)
            onSend(line);
        refreshState();
    }

    static ScriptRig *self(QScriptEngine *engine)
    {
        // The script functions are plain function pointers and cannot capture the rig, so each one
        // fetches it from the engine property that install() sets.
        return static_cast<ScriptRig *>(engine->property("rig").value<void *>());
    }

    void refreshState()
    {
        QScriptValue dollar = m_engine->globalObject().property(QStringLiteral("$"));
        // The state objects are built anew each time instead of being updated. A script that keeps
        // $.inputs in a variable goes on reading the old values, and an input missing from the map
        // reads as undefined.
        QScriptValue in = m_engine->newObject();
        for (auto it = inputs.constBegin(); it != inputs.constEnd(); ++it)
            in.setProperty(it.key(), it.value());
        dollar.setProperty(QStringLiteral("inputs"), in);
        QScriptValue prb = m_engine->newObject();
        prb.setProperty(QStringLiteral("z"), prbZ);
        dollar.setProperty(QStringLiteral("prb"), prb);
        QScriptValue mc = m_engine->newObject();
        mc.setProperty(QStringLiteral("x"), mcX);
        mc.setProperty(QStringLiteral("y"), mcY);
        dollar.setProperty(QStringLiteral("mc"), mc);
        QScriptValue wc = m_engine->newObject();
        wc.setProperty(QStringLiteral("x"), wcX);
        wc.setProperty(QStringLiteral("y"), wcY);
        wc.setProperty(QStringLiteral("z"), wcZ);
        dollar.setProperty(QStringLiteral("wc"), wc);
        dollar.setProperty(QStringLiteral("tc"), tc);
    }

    QString tableFilter(const QString &table) const
    {
        // Rows of a table with a controller_id column are limited to the rig's controller, so row
        // indexes in the script count only that controller's rows. Other tables are used whole.
        const QStringList columns = m_db->columns(table);
        return columns.contains(QStringLiteral("controller_id"))
                   ? QStringLiteral(" WHERE controller_id = %1").arg(m_controllerId)
                   : QString();
    }

    void install()
    {
        QScriptEngine *e = m_engine.get();
        e->setProperty("rig", QVariant::fromValue(static_cast<void *>(this)));
        QScriptValue dollar = e->newObject();
        e->globalObject().setProperty(QStringLiteral("$"), dollar);
        auto fn = [e](QScriptEngine::FunctionSignature f) { return e->newFunction(f); };

        dollar.setProperty(QStringLiteral("send"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                               self(en)->send(c->argument(0).toString().trimmed());
                               return QScriptValue();
                           }));
        dollar.setProperty(QStringLiteral("message"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                               self(en)->messages << c->argument(0).toString();
                               return QScriptValue();
                           }));
        dollar.setProperty(QStringLiteral("input"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                               ScriptRig *r = self(en);
                               r->messages << c->argument(0).toString();
                               // With no answer left the script gets an array of length 0, the
                               // same as for a cancel, so a forgotten answer does not block the
                               // run.
                               const QStringList answer = r->inputAnswers.isEmpty() ? QStringList()
                                                                                    : r->inputAnswers.takeFirst();
                               QScriptValue list = en->newArray(uint(answer.size()));
                               for (int i = 0; i < answer.size(); ++i)
                                   list.setProperty(quint32(i), answer.at(i));
                               return list;
                           }));
        dollar.setProperty(QStringLiteral("exit"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                               // The flag has to be set before the throw, since evaluate() looks
                               // at it when the exception arrives.
                               self(en)->exited = true;
                               return c->throwError(QStringLiteral("exit"));
                           }));
        QScriptValue tasklist = e->newObject();
        tasklist.setProperty(QStringLiteral("stop"), fn([](QScriptContext *, QScriptEngine *en) -> QScriptValue {
                                 ++self(en)->stops;
                                 return QScriptValue();
                             }));
        dollar.setProperty(QStringLiteral("tasklist"), tasklist);
        QScriptValue state = e->newObject();
        QScriptValue spindleObject = e->newObject();
        spindleObject.setProperty(QStringLiteral("status"), fn([](QScriptContext *, QScriptEngine *en) -> QScriptValue {
                                      return self(en)->spindle;
                                  }));
        state.setProperty(QStringLiteral("spindle"), spindleObject);
        dollar.setProperty(QStringLiteral("state"), state);
        QScriptValue params = e->newObject();
        params.setProperty(QStringLiteral("maxTravelValueZ"), maxTravelZ);
        dollar.setProperty(QStringLiteral("params"), params);
        dollar.setProperty(QStringLiteral("tn"), tn);
        dollar.setProperty(QStringLiteral("readvar"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                               return self(en)->vars.value(c->argument(0).toString(), QScriptValue());
                           }));
        dollar.setProperty(QStringLiteral("savevar"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                               // The value is stored as a number made without an engine, so it
                               // stays valid after the engine of this run is destroyed. Text that
                               // is not a number is stored as NaN.
                               self(en)->vars.insert(c->argument(0).toString(), QScriptValue(c->argument(1).toNumber()));
                               return QScriptValue();
                           }));

        QScriptValue dbtable = e->newObject();
        dbtable.setProperty(QStringLiteral("read_param"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                                ScriptRig *r = self(en);
                                const QString table = c->argument(0).toString();
                                // The index is the position in id order, starting at 0, and not
                                // the row's id. Table and column names are put into the text
                                // because SQL cannot bind identifiers.
                                const auto q = r->m_db->executeQuery(
                                    QStringLiteral("SELECT %1 FROM %2%3 ORDER BY id LIMIT 1 OFFSET %4")
                                        .arg(c->argument(2).toString(), table, r->tableFilter(table))
                                        .arg(c->argument(1).toInt32()));
                                // Past the last row the script gets undefined, while a stored NULL
                                // gives null, so a macro can tell the two apart.
                                if (!q->next())
                                    return QScriptValue();
                                const QVariant v = q->value(0);
                                if (v.isNull())
                                    return QScriptValue(QScriptValue::NullValue);
                                if (v.type() == QVariant::String)
                                    return QScriptValue(v.toString());
                                return QScriptValue(v.toDouble());
                            }));
        dbtable.setProperty(QStringLiteral("get_size"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                                ScriptRig *r = self(en);
                                const QString table = c->argument(0).toString();
                                const auto q = r->m_db->executeQuery(
                                    QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, r->tableFilter(table)));
                                return q->next() ? q->value(0).toInt() : 0;
                            }));
        dbtable.setProperty(QStringLiteral("set_param"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                                ScriptRig *r = self(en);
                                const QString table = c->argument(0).toString();
                                const auto q = r->m_db->executeQuery(
                                    QStringLiteral("SELECT id FROM %1%2 ORDER BY id LIMIT 1 OFFSET %3")
                                        .arg(table, r->tableFilter(table))
                                        .arg(c->argument(1).toInt32()));
                                // SQLite takes a negative offset as 0, so without this test an
                                // index of -1 would overwrite the first row. The result 0 means
                                // that no row was written.
                                if (c->argument(1).toInt32() < 0 || !q->next())
                                    return 0;
                                r->m_db->execute(QStringLiteral("UPDATE %1 SET %2 = :v WHERE id = :id")
                                                     .arg(table, c->argument(2).toString()),
                                                 {{QStringLiteral(":v"), c->argument(3).toVariant()},
                                                  {QStringLiteral(":id"), q->value(0)}});
                                return 1;
                            }));
        dollar.setProperty(QStringLiteral("dbtable"), dbtable);

        QScriptValue tools = e->newObject();
        tools.setProperty(QStringLiteral("get_tool"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                              ScriptRig *r = self(en);
                              const QList<ToolDatabaseRecord> rows =
                                  ToolDatabaseSettings().loadToolsByNumber(c->argument(0).toInt32(), r->m_db);
                              if (rows.isEmpty())
                                  return QScriptValue(QScriptValue::NullValue);
                              // The script gets a copy of the row. Changing its properties stores
                              // nothing until it is passed to update_tool.
                              QScriptValue t = en->newObject();
                              t.setProperty(QStringLiteral("tool_no"), rows.first().toolDbNo());
                              t.setProperty(QStringLiteral("radius"), rows.first().radius());
                              t.setProperty(QStringLiteral("length"), rows.first().length());
                              t.setProperty(QStringLiteral("measured_length"), rows.first().measuredLength());
                              t.setProperty(QStringLiteral("comment"), rows.first().comment());
                              return t;
                          }));
        tools.setProperty(QStringLiteral("update_tool"), fn([](QScriptContext *c, QScriptEngine *en) -> QScriptValue {
                              ScriptRig *r = self(en);
                              const QScriptValue t = c->argument(0);
                              QList<ToolDatabaseRecord> rows = ToolDatabaseSettings().loadToolsByNumber(
                                  t.property(QStringLiteral("tool_no")).toInt32(), r->m_db);
                              if (rows.isEmpty())
                                  return 0;
                              // The row is loaded again and only the measured length is taken from
                              // the script's object, so changes to its radius, length or comment
                              // are not stored.
                              ToolDatabaseRecord row = rows.first();
                              row.setMeasuredLength(t.property(QStringLiteral("measured_length")).toNumber());
                              ToolDatabaseSettings().updateTool(row, r->m_db);
                              return 1;
                          }));
        dollar.setProperty(QStringLiteral("tool_database"), tools);
        // Comes last because refreshState() looks up $ in the global object; it gives the script
        // its state before the first line is sent.
        refreshState();
    }

    SettingsBase *m_db;
    int m_controllerId;
    std::unique_ptr<QScriptEngine> m_engine;
    QStringList m_included;
};

} // namespace toolstest
