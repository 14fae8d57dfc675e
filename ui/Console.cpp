/*
 * Sends typed lines to the controller's queue and echoes written commands into a bounded text.
 * Return or the Send button leads to sendCommand, which asks busyReason before queueing. The echo
 * is not made there: it comes back through the queue's commandSent, passes isCommandShown and
 * becomes a ConsoleCmdData that adds the replies. Messages enter through appendMessage instead,
 * and both ways write inside the same edit batch. Commands are followed only after onInitDone and
 * while the widget is not hidden.
 */
#include "ui/Console.h"

#include "ui_Console.h"

#include "controller/BoardOwner.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "controller/ISendQueue.h"
#include "controller/command/BluetoothCommand.h"
#include "execution/GCodeExecutor.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "settings/MainSettings.h"
#include "ui/ConsoleLineData.h"
#include "ui/UiResources.h"

#include <QCompleter>
#include <QLineEdit>
#include <QToolButton>

Console::Console(QWidget *parent) : QWidget(parent), ui(new Ui::Console)
{
    initUiResources();
    ui->setupUi(this);
    // Needs the text widget that setupUi makes, and is parented to it, so the destructor has
    // nothing to delete here.
    m_batch = new ConsoleEditBatch(ui->txtConsole);
    ui->cboCommand->setStyleSheet(QStringLiteral("QComboBox {padding: 2;} QComboBox::drop-down {width: 0; "
                                                 "border-style: none;} QComboBox::down-arrow {image: "
                                                 "url(noimg);\tborder-width: 0;}"));
    connect(ui->cboCommand, &ComboBox::returnPressed, this, [this]() {
        sendCommand(false);
        ui->cboCommand->setCurrentIndex(-1);
    });
    ui->cboCommand->setHistoryMode(true);
    // The batch reads its limit from this property too: with 1000, an open group may grow to 2000
    // paragraphs before keepBounded cuts it back to 1000.
    ui->txtConsole->setMaximumBlockCount(maxParagraphs);
    ui->txtConsole->setUndoRedoEnabled(false);
}

Console::~Console()
{
    delete ui;
}

void Console::onInitDone()
{
    m_initDone = true;
    follow();
}

void Console::setVisible(bool visible)
{
    // The base call goes first because follow() reads the hidden state it changes.
    QWidget::setVisible(visible);
    follow();
}

// Brings the connection in line with the present state, so it may be called at any time. Comparing
// with the existing connection prevents a second one, which would echo each command twice.
void Console::follow()
{
    controller::ISendQueue *queue = m_initDone ? appSendQueue() : nullptr;
    // isHidden() rather than !isVisible(): a console whose parent is merely not shown yet still
    // follows.
    const bool wanted = queue && !isHidden();
    if (wanted == static_cast<bool>(m_following))
        return;
    if (!wanted) {
        disconnect(m_following);
        m_following = {};
        return;
    }
    // Queued: the echo comes after the write's own turn, so that the
    // command's other listeners (the executor's line marks) come first.
    m_following = connect(queue->events(), &controller::QueueEvents::commandSent, this, &Console::onCommandSent,
                          Qt::QueuedConnection);
}

void Console::sendCommand(bool fromButton)
{
    const QString text = ui->cboCommand->currentText();
    if (text.isEmpty())
        return;
    // Return has put the line at the top already (its insert policy).
    if (fromButton)
        ui->cboCommand->pushCurrentToHistory();
    // The field is emptied before the checks below, so a refused line has to be fetched from the
    // history.
    ui->cboCommand->clearEditText();
    controller::ISendQueue *queue = appSendQueue();
    if (!queue)
        return;
    // A typed line would go between the lines of a run, or move a machine
    // that jogs; it stays in the history for later.
    if (const QString why = busyReason(); !why.isEmpty()) {
        // Typing "g0 x5" during a run gives: "G0 X5" not sent: a run is active.
        appendMessage(tr("\"%1\" not sent: %2.").arg(text.toUpper(), why));
        return;
    }
    // Without a context: the console shows its own commands whatever the settings say.
    queue->send(SharedPtrDelayedDelete::create<controller::command::Command>(text,
                                                                              controller::command::TCommandContext()));
}

// The first reason that applies wins: a run, then the board's owner, then jogging. An object that
// does not exist counts as not busy.
QString Console::busyReason() const
{
    if (IMainExecutor *executor = mainExecutor(); executor && executor->isRunning())
        return tr("a run is active");
    // A typed "G20" between a frame's lines would turn its millimetres into
    // inches.
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (controller::BoardOwner *owner = c ? c->boardOwner() : nullptr; owner && !owner->mayStart())
        return owner->busyReason();
    IControlFunctions *functions = controlFunctions();
    if (IJogController *jog = functions ? functions->jogController() : nullptr; jog && jog->isJogging())
        return tr("the machine jogs");
    return QString();
}

void Console::on_cmdCommandSend_clicked()
{
    sendCommand(true);
}

void Console::on_cmdClearConsole_clicked()
{
    // Closing first stops the timer and forgets the kept scroll position, which belongs to the
    // text about to go.
    m_batch->close();
    ui->txtConsole->clear();
}

void Console::setEditInterval(int ms)
{
    // If a batch is open, its running timer starts over with the new interval.
    m_batch->setInterval(ms);
}

// The order matters: the Bluetooth test precedes the context test, since a command without a
// context is shown at once. Without settings, a command that reaches either setting stays hidden.
bool Console::isCommandShown(const controller::command::TCommand &command) const
{
    if (!command)
        return false;
    // Its answer holds the Bluetooth PIN.
    if (qobject_cast<controller::command::BluetoothCommand *>(command.data()))
        return false;
    const controller::command::TCommandContext &context = command->context();
    if (!context)
        return true;
    // Only the command's own context is tested here, not its owners.
    if (qobject_cast<controller::command::InternalContext *>(context.data()))
        return false;
    MainSettings *settings = appMainSettings();
    // Climbs from the context through its owners; an executor at any level makes this a program
    // command.
    for (controller::command::CommandContext *link = context.data(); link; link = link->owner().data()) {
        if (qobject_cast<GCodeExecutor *>(link))
            return settings && settings->showProgramCommands.value();
    }
    return settings && settings->showUICommands.value();
}

void Console::onCommandSent(const controller::command::TCommand &command)
{
    if (!isCommandShown(command))
        return;
    // keepBounded does nothing on a closed batch, so open comes first. The cut comes before the
    // new line, while no paragraph data is in use here.
    m_batch->open();
    m_batch->keepBounded();
    // No pointer is kept, because the object makes itself the user data of its paragraph.
    new ConsoleCmdData(ui->txtConsole, m_batch, command);
}

void Console::appendMessage(const QString &text)
{
    // Opened even if the message only raises a counter: RepeatedTextData edits the document
    // directly and relies on the open group.
    m_batch->open();
    m_batch->keepBounded();
    if (!tryCollapseRepeat(text))
        m_batch->appendParagraph(text);
}

// With "Alarm" sent three times, the first is appended, the second finds equal plain text and
// makes "Alarm [2]", the third finds the counter object and makes "Alarm [3]". A message with line
// breaks never matches, as only the last paragraph is compared.
bool Console::tryCollapseRepeat(const QString &text)
{
    QTextBlock last = ui->txtConsole->document()->lastBlock();
    // An empty document still has one valid block, which an empty message would otherwise match.
    if (!last.isValid() || ui->txtConsole->document()->isEmpty())
        return false;
    if (auto *repeat = dynamic_cast<RepeatedTextData *>(last.userData()))
        return repeat->tryRepeat(ui->txtConsole, text);
    // A command's line keeps its own data, which waits for the reply.
    if (last.userData() || last.text() != text)
        return false;
    new RepeatedTextData(ui->txtConsole, text);
    return true;
}

QString Console::text() const
{
    return ui->txtConsole->toPlainText();
}

void Console::updateControlsState()
{
    const bool connected = MainProvider::instance() && appController() && appController()->isConnected();
    ui->cboCommand->setEnabled(connected);
    ui->cmdCommandSend->setEnabled(connected);
}

void Console::applySettings()
{
    MainSettings *settings = appMainSettings();
    const bool completion = settings && settings->autoCompletion.value();
    // Acts only when the setting and the presence of a completer disagree. The completer uses the
    // box's own model, so later history entries complete too.
    if (completion && !ui->cboCommand->completer()) {
        auto *completer = new QCompleter(ui->cboCommand->model(), ui->cboCommand);
        ui->cboCommand->setCompleter(completer);
    } else if (!completion && ui->cboCommand->completer()) {
        ui->cboCommand->setCompleter(nullptr);
    }
}

void Console::toggleVisibility()
{
    // Goes through the override above, so following changes along with visibility.
    setVisible(!isVisible());
}

void Console::focusCommandLine()
{
    ui->cboCommand->setFocus(Qt::OtherFocusReason);
}

void Console::adjustButtonSizes()
{
    // The size hint does not depend on a finished layout; a hint of 24 gives buttons of 26 by 26.
    const int side = ui->cboCommand->sizeHint().height() + 2;
    for (QToolButton *button : findChildren<QToolButton *>())
        button->setFixedSize(side, side);
}

void Console::setCommandHistory(const QStringList &history)
{
    ui->cboCommand->addItems(history);
    // Adding to an empty box makes Qt select the first entry; this undoes it.
    ui->cboCommand->setCurrentIndex(-1);
}

QStringList Console::commandHistory() const
{
    QStringList history;
    for (int i = 0; i < ui->cboCommand->count(); ++i)
        history << ui->cboCommand->itemText(i);
    return history;
}
