#pragma once

#include "controller/command/Command.h"
#include "machine/MainProviderInheritable.h"

#include <QStringList>
#include <QWidget>

namespace Ui {
class Console;
}

// The controller console of the central view: a read-only text of the
// commands sent to the controller with their replies and of the messages
// the view passes on, and a command line with the last ten commands.
//
// A command typed there is upper-cased and queued like any other, without a
// command context; a command the send queue refuses (empty, or the pendant
// has control) leaves no echo. While a run of the main executor is active
// or the jog controller jogs, a typed command is not sent at all: the
// console says why in a message line. The console learns of every written command
// through the send queue's commandSent (queued, so the echo comes a turn
// after the write) and shows it by its context:
// | no context                                   | shown (typed here, work-position edits ...) |
// | an internal context, or a "$BT" query        | never shown                                  |
// | a G-code executor in the chain of owners     | shown while "showProgramCommands" is on      |
// | any other context                            | shown while "showUICommands" is on           |
// A "$BT" answer carries the Bluetooth module's PIN, so the query never
// shows, whatever its context. A shown command's line gets " < " and its
// reply, then "." once the command is released.
//
// A message equal to the last line is not written again; the line counts
// " [2]", " [3]" ... instead. The text keeps at most 1000 paragraphs, the
// oldest dropped with whatever reply they still wait for.
//
// The text changes of an interval (40 ms unless set) are laid out and
// shown together, so that a fast run's lines cost the run little.
//
// A console hidden (by the operator, or by "panelConsoleVisible") follows
// no command: a run's lines cost it nothing, not even the queued echo of
// each. Shown again, it shows the commands written from then on, after
// what it showed before it was hidden; the replies of the lines it showed
// still come.
class ConsoleEditBatch;

class Console : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    static constexpr int maxParagraphs = 1000;
    static constexpr int historySize = 10;

    explicit Console(QWidget *parent = nullptr);
    ~Console() override;

    // A message line (unclaimed board lines, connection errors, "Disconnected").
    void appendMessage(const QString &text);
    // The command line and the Send button work while connected.
    void updateControlsState();
    // Completion of the command line from its history while "autoCompletion" is on.
    void applySettings();
    void toggleVisibility();
    void focusCommandLine();
    // Every button becomes a square of the command line's height plus 2.
    void adjustButtonSizes();
    // Appended after the present entries; nothing is selected afterwards.
    void setCommandHistory(const QStringList &history);
    QStringList commandHistory() const;

    QString text() const;
    // How long edits gather before the text is laid out and shown.
    void setEditInterval(int ms);
    bool isCommandShown(const controller::command::TCommand &command) const;
    Ui::Console *form() const { return ui; }
    // Whether the console follows the commands written (it is not hidden).
    bool isFollowing() const { return static_cast<bool>(m_following); }

    void setVisible(bool visible) override;

protected:
    void onInitDone() override;

private slots:
    void on_cmdClearConsole_clicked();
    void on_cmdCommandSend_clicked();

private:
    void sendCommand(bool fromButton);
    // Why a typed command may not go now; empty when it may.
    QString busyReason() const;
    void onCommandSent(const controller::command::TCommand &command);
    bool tryCollapseRepeat(const QString &text);
    // Follows the commands while the console is not hidden.
    void follow();

    Ui::Console *ui;
    ConsoleEditBatch *m_batch;
    QMetaObject::Connection m_following;
    bool m_initDone = false;
};
