#include "ui/ProgramPauseNote.h"

#include "controller/CncStatus.h"
#include "controller/command/Command.h"
#include "controller/run/ProgramExecutor.h"
#include "core/ObjectHelpers.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramWithData.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"

#include <QDebug>
#include <QRegularExpression>

ProgramPauseNote::ProgramPauseNote(ActiveProgramHolder *holder, controller::CncStatus *status, QObject *parent)
    : QObject(parent)
    , m_holder(holder)
    , m_status(status)
{
    if (holder) {
        connect(holder->events(), &ActiveProgramEvents::mainExecutorChanged, this, [this]() { followExecutor(); });
        connect(holder->events(), &ActiveProgramEvents::activeProgramChanged, this, [this]() { followExecutor(); });
    }
    if (status)
        connect(status, &controller::CncStatus::statusChanged, this, [this]() { onStatusChanged(); });
    followExecutor();
}

bool ProgramPauseNote::pausesProgram(const QString &line)
{
    static const QRegularExpression pause(QStringLiteral("(?<![A-Z])M0*0(?![0-9.])"));
    const QString words = stripComments(line).toUpper();
    return words.contains(QLatin1Char('M')) && pause.match(words).hasMatch();
}

QString ProgramPauseNote::commentOf(const QString &line)
{
    static const QRegularExpression comment(QStringLiteral("\\(([^()]*)\\)|;(.*)$"));
    const QRegularExpressionMatch match = comment.match(line);
    if (!match.hasMatch())
        return QString();
    const QString text = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
    return text.trimmed();
}

void ProgramPauseNote::followExecutor()
{
    ProgramWithData *program = m_holder ? m_holder->activeProgram() : nullptr;
    const ProgramExecutor::SPtr shared = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    if (shared.data() == m_executor && m_tracker)
        return;
    delete m_tracker.data();
    m_executor = shared.data();
    m_pendingLine = 0;
    set(QString());
    if (!m_executor)
        return;
    ProgramExecutor *executor = m_executor;
    m_tracker = new ObjectsTracker({this, executor, program});
    QObject *context = m_tracker;
    const QPointer<ProgramWithData> guard(program);
    connect(executor->executableSignals(), &ExecutableSignals::started, context, [this]() {
        m_pendingLine = 0;
        set(QString());
    });
    connect(executor->executableSignals(), &ExecutableSignals::done, context, [this]() {
        m_pendingLine = 0;
        set(QString());
    });
    connect(executor, &ProgramExecutor::lineAnswered, context,
            [this, executor, guard](const controller::command::TCommand &answered) {
                // The program's own lines, not those of a macro it calls.
                if (answered->context().data() != executor || !answered->isOk() || !pausesProgram(answered->text()))
                    return;
                const int index = ProgramCommand(answered.data()).lineIndex();
                ProgramData *data = guard ? guard->programData() : nullptr;
                m_pendingLine = index + 1;
                m_pendingText = data && index >= 0 && index < data->lineCount() ? data->line(index)->toString()
                                                                                : answered->text();
                onStatusChanged();
            });
}

void ProgramPauseNote::onStatusChanged()
{
    const bool holding = m_status && m_status->isHold();
    if (!holding) {
        set(QString());
        return;
    }
    if (m_pendingLine <= 0)
        return;
    const QString comment = commentOf(m_pendingText);
    const QString where = comment.isEmpty() ? tr("Program paused at M0, line %1.").arg(m_pendingLine)
                                            : tr("Program paused at M0, line %1: %2.").arg(m_pendingLine).arg(comment);
    m_pendingLine = 0;
    const QString text = where + QLatin1Char(' ') + tr("Press Start to go on.");
    qInfo().noquote() << "[main]" << text;
    set(text);
}

void ProgramPauseNote::set(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed(text);
}
