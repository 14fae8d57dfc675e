#include "controller/command/Command.h"

#include "controller/config/Config.h"
#include "controller/config/SettingLine.h"
#include "core/Format.h"

#include <QTimer>

namespace controller::command {

namespace {

const int metaTypeId = qRegisterMetaType<TCommand>("controller::command::TCommand");

enum class CharKind {
    Plain,
    RealTime,  // acted on by the firmware at once, wherever it stands
    NotLatin1, // cannot be written at all
    LineEnd,   // would end the line early
};

CharKind kindOf(QChar c)
{
    const ushort u = c.unicode();
    if (u == '\r' || u == '\n')
        return CharKind::LineEnd;
    if (u == '?' || u == '!' || u == '~' || u == 0x18 || u == 0x19)
        return CharKind::RealTime;
    if (u > 0xff)
        return CharKind::NotLatin1;
    // Every byte from 0x80 up is a real-time command of this firmware or the
    // sequence tag's own marker, which only the send queue may write.
    if (u >= 0x80)
        return CharKind::RealTime;
    return CharKind::Plain;
}

QString codeText(QChar c)
{
    const ushort u = c.unicode();
    if (u <= 0xff)
        return QStringLiteral("0x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    return QStringLiteral("U+") + QString::number(u, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

QString pointerText(const void *p)
{
    return QStringLiteral("0x%1").arg(quintptr(p), 8, 16, QLatin1Char('0'));
}

} // namespace

QString Command::elided(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    return text.left(length) + QStringLiteral("... (%1 characters)").arg(text.size());
}

Command::Encoded Command::encodeText(const QString &text)
{
    Encoded result;
    const QString upper = text.toUpper();
    // Every line of a run comes through here: the text is the upper-cased
    // one itself unless a character goes, and only then is a copy made.
    QString clean;
    bool dropped = false;
    enum { None, Paren, ToEnd } comment = None;
    for (int i = 0; i < upper.size(); ++i) {
        const QChar c = upper.at(i);
        const CharKind kind = kindOf(c);
        if (kind == CharKind::LineEnd) {
            result.refusal = tr("Command \"%1\" refused: it holds a line end, which would split it into two lines.")
                                 .arg(elided(upper.simplified()));
            break;
        }
        if (kind != CharKind::Plain) {
            if (comment != None) {
                // dropped from the comment, which the firmware ignores anyway
                if (!dropped) {
                    dropped = true;
                    clean = upper.left(i);
                    clean.reserve(upper.size());
                }
                continue;
            }
            if (c == QChar(unwritableNumberMark)) {
                // A number the program could not write: the line goes whole or not at all.
                result.refusal = tr("Command \"%1\" refused: a number of it is not finite or is beyond what the "
                                    "controller reads (%2 stands in its place).")
                                     .arg(elided(upper), QString(c));
                break;
            }
            result.refusal = kind == CharKind::RealTime
                                 ? tr("Command \"%1\" refused: \"%2\" (%3) outside a comment is a real-time "
                                      "command for the controller.")
                                       .arg(elided(upper), QString(c), codeText(c))
                                 : tr("Command \"%1\" refused: \"%2\" (%3) outside a comment cannot be sent to "
                                      "the controller.")
                                       .arg(elided(upper), QString(c), codeText(c));
            break;
        }
        if (comment == None && c == QLatin1Char('('))
            comment = Paren;
        else if (comment == Paren && c == QLatin1Char(')'))
            comment = None;
        else if (comment == None && c == QLatin1Char(';'))
            comment = ToEnd;
        if (dropped)
            clean.append(c);
    }
    if (!result.refusal.isEmpty()) {
        result.text = upper;
        return result;
    }
    if (!dropped)
        clean = upper;
    // A configuration write goes out only with a value of the setting's type.
    if (const auto write = config::parseSettingLine(clean, config::SettingValue::MayBeEmpty)) {
        const QString problem = write->key >= 0 ? config::valueError(write->key, write->value)
                                                : QStringLiteral("Invalid setting number %1").arg(write->number);
        if (!problem.isEmpty()) {
            result.text = clean;
            result.refusal = tr("Command \"%1\" refused: %2.").arg(elided(clean), problem);
            return result;
        }
    }
    // Plain characters only, all of them ASCII: the line and its end in one
    // block.
    result.data = QByteArray(clean.size() + 1, Qt::Uninitialized);
    char *out = result.data.data();
    for (const QChar c : qAsConst(clean))
        *out++ = char(c.unicode());
    *out = '\r';
    result.text = std::move(clean);
    return result;
}

Command::Command(const QString &text, TCommandContext context)
    : m_context(std::move(context))
{
    Q_UNUSED(metaTypeId);
    Encoded encoded = encodeText(text);
    m_text = std::move(encoded.text);
    m_data = std::move(encoded.data);
    m_refusal = std::move(encoded.refusal);
    if (m_context)
        m_context->addCommand(this);
}

Command::Command(char byte, const QString &displayText, TCommandContext context)
    : m_text(displayText)
    , m_context(std::move(context))
    , m_data(1, byte)
{
    if (m_context)
        m_context->addCommand(this);
}

Command::~Command()
{
    // Only when deleted at once (closing down) is the command still listed.
    if (m_context)
        m_context->m_commands.removeOne(this);
}

QString Command::firstResponse() const
{
    return m_responses.isEmpty() ? QString() : m_responses.first();
}

QString Command::responsesText() const
{
    // Asked of every answered line of a run, nearly all of which got one
    // answer: that one is the text, not a joined copy of it.
    if (m_responses.size() == 1)
        return m_responses.first();
    return m_responses.join(QStringLiteral("; "));
}

bool Command::isOk() const
{
    return !m_responses.isEmpty() && m_responses.last().startsWith(QLatin1String("ok"), Qt::CaseInsensitive);
}

bool Command::isError() const
{
    return !m_responses.isEmpty() && m_responses.last().startsWith(QLatin1String("error:"), Qt::CaseInsensitive);
}

bool Command::isTimeoutRunning() const
{
    return m_timer && m_timer->isActive();
}

void Command::setTimeout(int ms)
{
    if (ms < 0)
        ms = 0;
    if (ms == m_timeout)
        return;
    if (m_timeout > 0 && m_sent)
        stopTimeout();
    m_timeout = ms;
    if (m_timeout > 0 && m_sent)
        startTimeout();
}

void Command::startTimeout()
{
    if (m_timeout < 1)
        return;
    stopTimeout();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this]() {
        const TCommand command = self();
        emit responseTimeout(command);
        if (m_writerObject)
            m_writer->writtenTimedOut(command);
    });
    m_timer->start(int(qMax<qint64>(0, m_timeout - m_elapsed.elapsed())));
}

void Command::stopTimeout()
{
    if (!m_timer)
        return;
    // The timer may be the one whose timeout is being handled right now.
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

QString Command::debugString() const
{
    QString s = QStringLiteral("this = %1, ").arg(pointerText(this));
    s += QStringLiteral("context = %1, ").arg(pointerText(m_context.data()));
    s += QStringLiteral("command = %1, ").arg(m_text);
    s += QStringLiteral("sent = %1, ").arg(m_sent ? 1 : 0);
    if (m_sent)
        s += QStringLiteral("elapsed = %1, ").arg(formatDuration(m_elapsed.elapsed()));
    s += QStringLiteral("response = %1").arg(responsesForLog().join(QStringLiteral("; ")));
    return s;
}

void Command::markSent()
{
    if (m_sent)
        return;
    m_sent = true;
    m_elapsed.start();
    startTimeout();
    const TCommand command = self();
    emit sent(command);
    if (m_context)
        m_context->commandSent(*this);
}

void Command::markHandedOn()
{
    if (m_context)
        m_context->commandHandedOn(*this);
}

void Command::markWithdrawn()
{
    if (m_withdrawn || isOk() || isError())
        return;
    m_withdrawn = true;
    stopTimeout();
    emit withdrawn();
}

void Command::addResponse(const QString &line)
{
    // Nearly every command gets a plain "ok" alone: its list is then a
    // shared one, not a block of its own for every line.
    static const QStringList okAlone{QStringLiteral("ok")};
    if (m_responses.isEmpty() && line == okAlone.first())
        m_responses = okAlone;
    else
        m_responses.append(line);
    onResponse();
    const TCommand command = self();
    emit receivedResponse(command);
    if (m_context)
        m_context->commandAnswered(*this);
}

void Command::appendResponse(const QString &line)
{
    m_responses.append(line);
}

void Command::onResponse()
{
    stopTimeout();
}

void Command::deleterImpl()
{
    // Off the context's list first, as the first to hear of the end.
    const TCommandContext context = m_context;
    if (context)
        context->removeCommand(this);
    // The writer next: the room it frees lets the waiting lines go first.
    if (m_writerObject)
        m_writer->writtenReleased(*this);
    emit done();
    if (context)
        context->commandReleased(*this);
    m_context.reset();
    QObject::deleteLater();
}

TCommand Command::self()
{
    return sharedFromThis();
}

} // namespace controller::command
