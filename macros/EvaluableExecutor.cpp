#include "macros/EvaluableExecutor.h"

#include "controller/BoardOwner.h"
#include "controller/DeviceStatus.h"
#include "core/ExecutableSignals.h"
#include "core/Format.h"
#include "core/Postable.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "macros/LocalScriptVars.h"

#include <QDebug>
#include <QEventLoop>
#include <QHash>
#include <QMetaEnum>
#include <QPointer>
#include <QRegularExpression>
#include <QScriptContext>
#include <QScriptEngine>

#include <cmath>
#include <optional>

namespace {

// A failed script: the message is the script's.
class ScriptCategory : public error::CategoryBase<ScriptCategory>
{
public:
    static constexpr quint64 categoryId = 0x5c1b7e02a93f64d1ULL;
    QString message(const error::Error &error) const override
    {
        return QCoreApplication::translate("EvaluableExecutor", "Script error: %1")
            .arg(error.detail(QStringLiteral("message")).toString());
    }
};

// How often a running evaluation lets the event loop run (ms): often enough
// for Stop to reach a script that loops, rarely enough to cost nothing.
constexpr int processEventsInterval = 50;

// The object of an enum for scripts: one property per key.
QObject *enumObject(const QMetaEnum &meta, QObject *parent)
{
    auto *object = new QObject(parent);
    for (int i = 0; i < meta.keyCount(); ++i)
        object->setProperty(meta.key(i), meta.value(i));
    return object;
}

const QRegularExpression &braceGroup()
{
    static const QRegularExpression group(QStringLiteral("\\{(?:(?>[^\\{\\}])|(?0))*\\}"));
    return group;
}

const QRegularExpression &includeLine()
{
    static const QRegularExpression include(QStringLiteral("^\\s*//\\s*include\\s*\"(.*?)\""));
    return include;
}

} // namespace

QString scriptValueToText(const QScriptValue &value, GcodeUnits units)
{
    if (value.isUndefined())
        return QString();
    if (value.isNumber())
        return formatGcodeNumber(value.toNumber(), units);
    return value.toString();
}

std::optional<GcodeUnits> selectedUnits(const QString &line)
{
    // Comments go first: "(G20 would be wrong)" selects nothing.
    static const QRegularExpression comment(QStringLiteral("\\([^)]*\\)?|;.*$"));
    static const QRegularExpression units(QStringLiteral("(?<![A-Za-z])[Gg]\\s*0*2\\s*([01])(?![\\s\\d.]*[\\d.])"));
    QString code = line;
    code.remove(comment);
    std::optional<GcodeUnits> selected;
    QRegularExpressionMatchIterator words = units.globalMatch(code);
    while (words.hasNext())
        selected = words.next().capturedRef(1) == QLatin1String("0") ? GcodeUnits::Inches : GcodeUnits::Millimetres;
    return selected;
}

class EvaluableExecutor::EvaluableExecutorImpl
{
public:
    explicit EvaluableExecutorImpl(EvaluableExecutor *executor)
        : owner(executor)
        , engine(new QScriptEngine(executor))
    {
        engine->setProcessEventsInterval(processEventsInterval);
        owner->setWaitForCompletion(true);
        QObject::connect(owner->executableSignals(), &ExecutableSignals::started, owner, [this]() { setUp(); });
        // However the run ended, the files its script left open are written
        // and closed now, not when the executor happens to be deleted.
        QObject::connect(owner->executableSignals(), &ExecutableSignals::done, owner, [this]() {
            if (dollar)
                dollar->file()->closeAll();
        });
    }

    void setUp();
    std::optional<QString> nextLine();
    void evaluateBlock();
    void evaluateIncludes();
    void resolveInclude(const QString &name, int depth);
    // Logs an Error value; true when it is one.
    bool checkError(const QScriptValue &value, const QString &name) const;
    void fail(const QString &message);
    void onSend(const QString &text, int mode);
    // Queues a line to send, following the units it selects.
    void keep(const QString &line);
    void waitForSend();
    void onRetval(const QString &text);
    void onExit(const QString &text);

    EvaluableExecutor *owner;
    LineSource source;
    QPointer<QEventLoop> waitLoop;
    bool stopped = false;
    QString resultText;
    QScriptEngine *engine;
    QPointer<ScriptVars> vars;
    QPointer<LocalScriptVars> dollar;
    int balance = 0;
    QStringList blockLines;
    QStringList outputLines;
    // The units the lines sent so far left selected: the numbers of brace
    // groups are written in them. A run starts in millimetres, the units
    // the program's own lines are framed in.
    GcodeUnits units = GcodeUnits::Millimetres;
    bool accumulate = false;
    bool evaluating = false;
    // Include name -> script text, for the life of the executor: a library
    // is loaded and evaluated once.
    QHash<QString, QString> includeTexts;
    QStringList includeOrder;
};

void EvaluableExecutor::EvaluableExecutorImpl::setUp()
{
    vars = ProgramExecutionContext::heldBy<ScriptVars>(owner->context());
    dollar = new LocalScriptVars(vars, owner);
    units = GcodeUnits::Millimetres;
    QScriptValue global = engine->globalObject();
    global.setProperty(QStringLiteral("$"), engine->newQObject(dollar, QScriptEngine::QtOwnership),
                       QScriptValue::KeepExistingFlags);
    const QMetaObject &meta = LocalScriptVars::staticMetaObject;
    global.setProperty(QStringLiteral("SendMode"),
                       engine->newQObject(enumObject(meta.enumerator(meta.indexOfEnumerator("SendMode")), owner),
                                          QScriptEngine::QtOwnership),
                       QScriptValue::KeepExistingFlags);
    const QMetaObject &status = controller::DeviceStatus::staticMetaObject;
    global.setProperty(QStringLiteral("Status"),
                       engine->newQObject(enumObject(status.enumerator(status.indexOfEnumerator("Status")), owner),
                                          QScriptEngine::QtOwnership),
                       QScriptValue::KeepExistingFlags);
    QObject::connect(dollar, &LocalScriptVars::exit, owner, [this](const QString &text) { onExit(text); });
    QObject::connect(dollar, &LocalScriptVars::retval, owner, [this](const QString &text) { onRetval(text); });
    QObject::connect(dollar, &LocalScriptVars::send, owner,
                     [this](const QString &text, int mode) { onSend(text, mode); });
}

std::optional<QString> EvaluableExecutor::EvaluableExecutorImpl::nextLine()
{
    accumulate = outputLines.isEmpty();
    if (!outputLines.isEmpty())
        return outputLines.takeFirst();
    if (evaluating || !source)
        return std::nullopt;
    return source();
}

bool EvaluableExecutor::EvaluableExecutorImpl::checkError(const QScriptValue &value, const QString &name) const
{
    if (!value.isError())
        return false;
    qWarning().noquote() << QStringLiteral("[ev_exec] Error in script evaluate: ") + name << value.toString()
                         << static_cast<const void *>(this);
    return true;
}

void EvaluableExecutor::EvaluableExecutorImpl::fail(const QString &message)
{
    error::Error error(0, ScriptCategory::instance());
    error.setDetail(QStringLiteral("message"), message);
    owner->setError(error);
}

void EvaluableExecutor::EvaluableExecutorImpl::resolveInclude(const QString &name, int depth)
{
    if (includeTexts.contains(name))
        return;
    const QString text = depth >= 1 ? owner->includeScript(name) : blockLines.join(QLatin1Char('\n'));
    QStringList included;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = includeLine().match(line);
        if (match.hasMatch()) {
            const QString wanted = match.captured(1).trimmed();
            if (!wanted.isEmpty())
                included << wanted;
        }
    }
    if (depth >= 1) {
        includeTexts.insert(name, text);
        for (const QString &wanted : qAsConst(included))
            resolveInclude(wanted, depth + 1);
        includeOrder << name;
    } else {
        for (const QString &wanted : qAsConst(included))
            resolveInclude(wanted, 1);
    }
}

void EvaluableExecutor::EvaluableExecutorImpl::evaluateIncludes()
{
    includeOrder.clear();
    resolveInclude(QString(), 0);
    const QStringList order = includeOrder;
    for (const QString &name : order) {
        const QString text = includeTexts.value(name);
        if (text.isEmpty()) {
            qWarning().noquote() << QStringLiteral("[ev_exec] Can't find script content for include") << name
                                 << static_cast<const void *>(this);
            continue;
        }
        checkError(engine->evaluate(text), name);
        engine->clearExceptions();
        // A library that exits ends the run: nothing after it is evaluated.
        if (stopped)
            return;
    }
}

void EvaluableExecutor::EvaluableExecutorImpl::evaluateBlock()
{
    if (!owner->isActive() || balance >= 1 || blockLines.isEmpty())
        return;
    evaluateIncludes();
    if (stopped) {
        // The block itself never runs: a send of it would wait for a line
        // the ended run no longer sends.
        blockLines.clear();
        resultText = QString();
        balance = 0;
        return;
    }
    const QString text = blockLines.join(QLatin1Char('\n'));
    resultText = QString();
    // What the script asks of others while it runs (a head enabled, a work
    // profile written) is its run's: it goes within the run's hold of the
    // board, before the script's next line.
    controller::BoardOwner::Acting acting(qobject_cast<controller::BoardHold *>(owner->sequenceHold()));
    QString out;
    QString error;
    bool failed = false;
    if (blockLines.size() == 1) {
        if (!text.trimmed().startsWith(QLatin1String("//"))) {
            // A G20 or G21 of the line itself holds for all of its words.
            QString literal = text;
            if (const std::optional<GcodeUnits> own = selectedUnits(literal.remove(braceGroup())))
                units = *own;
            // One pass from left to right: a value is never evaluated again.
            int position = 0;
            QRegularExpressionMatchIterator groups = braceGroup().globalMatch(text);
            while (groups.hasNext()) {
                const QRegularExpressionMatch group = groups.next();
                out += text.midRef(position, group.capturedStart() - position);
                const QScriptValue value = engine->evaluate(group.captured(0));
                if (checkError(value, QStringLiteral("root"))) {
                    failed = true;
                    error = value.toString();
                    break;
                }
                engine->clearExceptions();
                if (value.isNumber() && !isGcodeNumber(value.toNumber())) {
                    // Written as a number it would move the machine to 0.
                    failed = true;
                    error = QStringLiteral("%1 is %2, no number to write into a line")
                                .arg(group.captured(0), value.toString());
                    qWarning().noquote() << "[ev_exec]" << error << static_cast<const void *>(this);
                    break;
                }
                out += scriptValueToText(value, units);
                position = group.capturedEnd();
            }
            if (!failed)
                out += text.midRef(position);
        }
    } else {
        const QScriptValue value = engine->evaluate(text);
        if (engine->hasUncaughtException()) {
            qDebug().noquote() << "[ev_exec]" << "Error in string:" << engine->uncaughtExceptionLineNumber();
            qDebug().noquote() << "[ev_exec]" << "Description:" << engine->uncaughtException().toString();
        }
        if (checkError(value, QStringLiteral("root"))) {
            failed = true;
            error = value.toString();
        } else {
            out = resultText;
        }
        engine->clearExceptions();
    }
    blockLines.clear();
    resultText = QString();
    balance = 0;
    if (failed) {
        // Nothing of a failed script goes to the board.
        fail(error);
        return;
    }
    out = out.trimmed();
    if (!out.isEmpty())
        keep(out);
}

void EvaluableExecutor::EvaluableExecutorImpl::keep(const QString &line)
{
    if (const std::optional<GcodeUnits> selected = selectedUnits(line))
        units = *selected;
    outputLines << line;
}

void EvaluableExecutor::EvaluableExecutorImpl::onSend(const QString &text, int mode)
{
    // After $.exit (a script that caught it goes on) nothing more is sent.
    if (!owner->isActive() || stopped)
        return;
    const QString line = text.trimmed();
    if (!line.isEmpty())
        keep(line);
    // With nothing to send there is nothing to wait for.
    if (mode == LocalScriptVars::SYNC && !outputLines.isEmpty())
        waitForSend();
}

void EvaluableExecutor::EvaluableExecutorImpl::waitForSend()
{
    QEventLoop loop;
    waitLoop = &loop;
    // The loop is the connections' context: they go with it.
    QObject::connect(owner->executableSignals(), &ExecutableSignals::errorOccurred, &loop, [&loop]() { loop.quit(); });
    QPointer<QEventLoop> guard(&loop);
    QObject::connect(owner, &ProgramExecutor::cmdCreated, &loop,
                     [this, guard](const controller::command::TCommand &command) {
                         QObject::connect(command.data(), &controller::command::Command::done, owner,
                                          [this, guard]() {
                                              if (guard && outputLines.isEmpty())
                                                  guard->quit();
                                          });
                     });
    owner->postNextStep();
    loop.exec();
    waitLoop = nullptr;
    if (!owner->isActive()) {
        if (QScriptContext *context = engine->currentContext())
            context->throwValue(QScriptValue(QString()));
        resultText = QString(QLatin1String(""));
    }
}

void EvaluableExecutor::EvaluableExecutorImpl::onRetval(const QString &text)
{
    if (QScriptContext *context = engine->currentContext())
        context->throwValue(QScriptValue(text));
    resultText = text;
}

void EvaluableExecutor::EvaluableExecutorImpl::onExit(const QString &text)
{
    stopped = true;
    onRetval(text);
}

EvaluableExecutor::EvaluableExecutor(controller::command::TCommandContext owner)
    : StringExecutor(std::move(owner))
    , d(new EvaluableExecutorImpl(this))
{
}

EvaluableExecutor::~EvaluableExecutor()
{
    delete d;
}

void EvaluableExecutor::setLineSource(LineSource source)
{
    d->source = std::move(source);
    EvaluableExecutorImpl *impl = d;
    StringExecutor::setLineSource([impl]() { return impl->nextLine(); });
}

QString EvaluableExecutor::includeScript(const QString &name)
{
    Q_UNUSED(name)
    return QString();
}

QScriptEngine *EvaluableExecutor::engine() const
{
    return d->engine;
}

LocalScriptVars *EvaluableExecutor::scriptObject() const
{
    return d->dollar;
}

void EvaluableExecutor::failScript(const QString &message)
{
    qWarning().noquote() << "[ev_exec]" << message << static_cast<const void *>(this);
    d->fail(message);
    if (d->engine->isEvaluating())
        d->engine->currentContext()->throwError(message);
}

GcodeUnits EvaluableExecutor::lineUnits() const
{
    return d->units;
}

QString EvaluableExecutor::preprocessLine(const QString &line)
{
    if (!isActive())
        return QString();
    if (!d->accumulate)
        return line;
    d->balance += line.count(QLatin1Char('{')) - line.count(QLatin1Char('}'));
    d->blockLines << line;
    if (d->balance <= 0 && !d->blockLines.isEmpty()) {
        d->evaluating = true;
        EvaluableExecutorImpl *impl = d;
        poster()->post([this, impl]() {
            impl->evaluateBlock();
            impl->evaluating = false;
            postNextStep();
        });
    }
    return QString();
}

bool EvaluableExecutor::canSendNext() const
{
    if (!StringExecutor::canSendNext())
        return false;
    if (d->waitLoop && !d->outputLines.isEmpty())
        return !d->stopped;
    if (d->stopped)
        return false;
    return !d->evaluating;
}

void EvaluableExecutor::doAbort(bool immediate)
{
    StringExecutor::doAbort(immediate);
    d->engine->abortEvaluation();
    if (d->waitLoop)
        d->waitLoop->quit();
}
