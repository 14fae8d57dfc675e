#include "ui/StatusWidget.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "controller/DeviceStatus.h"
#include "controller/connection/Connection.h"
#include "ui/LinkTrouble.h"
#include "ui/StatusColors.h"

#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

QString paletteStyleSheet()
{
    return QStringLiteral("background-color: palette(button); color: palette(text);");
}

} // namespace

// The field's behaviour. The connections for the attached controller hang
// on a context object of their own, replaced at each attachment, so that
// deleting it drops all of them at once.
class StatusWidget::Impl : public QObject
{
public:
    explicit Impl(StatusWidget *owner) : m_owner(owner) {}

    void setController(controller::Controller *controller)
    {
        delete m_context;
        m_context = new QObject(this);
        m_trouble = nullptr;
        m_controller = controller;
        if (!controller) {
            updateConnectionState();
            return;
        }
        const auto update = [this]() { updateConnectionState(); };
        if (controller::connection::Connection *link = controller->connection()) {
            // Why there is no board, for the tool tip.
            m_trouble = new LinkTrouble(link, LinkTrouble::Log::Off, m_context);
            connect(m_trouble, &LinkTrouble::changed, m_context, update);
            connect(link, &controller::connection::Connection::opened, m_context, update);
            connect(link, &controller::connection::Connection::closed, m_context, update);
            connect(link, &controller::connection::Connection::openError, m_context, update);
        }
        if (controller::CncStatus *status = controller->cncStatus())
            connect(status, &controller::CncStatus::statusChanged, m_context, update);
        connect(controller, &controller::Controller::newSession, m_context,
                [this](controller::ControllerSession *session) {
                    followSession(session);
                    updateConnectionState();
                });
        connect(controller, &controller::Controller::identificationProblemChanged, m_context, update);
        followSession(controller->session());
        updateConnectionState();
    }

    // A session that is being deleted is still the controller's while its
    // destroyed() signal runs: it counts as gone.
    void updateConnectionState(QObject *endingSession = nullptr)
    {
        controller::connection::Connection *link = m_controller ? m_controller->connection() : nullptr;
        if (!link || !link->isConnected()) {
            // The address and the reason show where the pointer rests; the
            // window's status bar says it too.
            show(tr("Disconnected"), paletteStyleSheet(), m_trouble ? m_trouble->text() : QString());
            return;
        }
        controller::ControllerSession *session = m_controller->session();
        if (!session || session == endingSession) {
            // A board that does not identify itself is said so here, with its
            // answer, rather than in a box at every attempt.
            const QString problem = m_controller->identificationProblem();
            if (problem.isEmpty()) {
                const QString waiting = tr("Connected, waiting for the controller's answer");
                show(waiting, paletteStyleSheet(), waiting);
            } else {
                show(tr("Not identified: %1").arg(problem), paletteStyleSheet(), problem);
            }
            return;
        }
        controller::CncStatus *status = m_controller->cncStatus();
        const controller::DeviceStatus::Status state = status ? status->status() : controller::DeviceStatus::UNKNOWN;
        show(controller::DeviceStatus::statusText(state), statusStyleSheet(state));
    }

    // The texts belong to the field's own context.
    static QString tr(const char *text) { return StatusWidget::tr(text); }

private:
    void followSession(controller::ControllerSession *session)
    {
        if (session)
            connect(session, &QObject::destroyed, m_context, [this](QObject *ending) { updateConnectionState(ending); });
    }

    void show(const QString &text, const QString &styleSheet, const QString &toolTip = QString())
    {
        m_owner->setText(text);
        // The start of a long text is what the narrow field shows.
        m_owner->setCursorPosition(0);
        m_owner->setStyleSheet(styleSheet);
        m_owner->setToolTip(toolTip);
    }

    StatusWidget *m_owner;
    QObject *m_context = nullptr;
    // A child of the context, made with it.
    LinkTrouble *m_trouble = nullptr;
    QPointer<controller::Controller> m_controller;
};

StatusWidget::StatusWidget(QWidget *parent) : QLineEdit(parent), m_impl(new Impl(this))
{
}

QSize StatusWidget::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    QStringList words{Impl::tr("Disconnected"), Impl::tr("Connected")};
    for (int state = controller::DeviceStatus::UNKNOWN; state <= controller::DeviceStatus::DISCONECTED; ++state)
        words << controller::DeviceStatus::statusText(controller::DeviceStatus::Status(state));
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (const QString &word : qAsConst(words))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // As QLineEdit measures its contents: the text margins, the field's
    // own margin of two pixels a side and the cursor, then the frame.
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize contents(widest + margins.left() + margins.right() + 2 * 2 + 1, size.height());
    const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
    size.setWidth(std::max(size.width(), framed.width()));
    return size;
}

StatusWidget::~StatusWidget()
{
    delete m_impl;
}

void StatusWidget::setController(controller::Controller *controller)
{
    m_impl->setController(controller);
}
