#pragma once

#include "program/AProgramDataLines.h"
#include "program/BlockStorage.h"
#include "program/SequentialStorage.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

class ProgramData;

// The run marks of a program's lines for the program table: per line a state
// byte and the controller's response. It is the child data of the program's
// ProgramData and follows its line insertions, removals and resets, so the
// two stay index-aligned.
//
// The tables are sized for programs of millions of lines: states are one
// byte per line, responses a pointer per line to a shared view, and the
// response texts are stored once each however often they come ("ok").
class TableProgramData : public AProgramDataLines
{
    Q_OBJECT
public:
    // How far a line's execution has come; the vocabulary in which a run
    // reports its progress.
    enum LineState : quint8 {
        InQueue = 0,   // not sent yet; every line after a load or reset
        Sent = 1,      // the line's command went to the controller
        Processed = 2, // the controller answered it
        Running = 3,   // the controller reports it as the one executing
        Completed = 4, // finished; also the lines before a resumed run's start
        Skipped = 5,   // before the start line of a run started part-way
        Replaced = 6,  // replaced by a macro or subprogram call
    };
    Q_ENUM(LineState)

    // The parent is the program's ProgramData.
    explicit TableProgramData(AProgramData *parent);
    ~TableProgramData() override;

    int lineCount() const { return m_states.count(); }
    // Valid indexes are 0 .. lineCount() - 1; there is no range test.
    quint8 state(int i) const { return m_states[i]; }
    QStringView response(int i) const;
    // The program line's text (the parent's view).
    const QStringView *line(int i) const;
    ProgramData *parentProgramData() const;

    // Processed never replaces Running or Completed: an answer that arrives
    // after the controller reported the line keeps the later state.
    void setState(int i, quint8 state);
    void setResponse(int i, const QString &text);

    // Forwarded to the program data; this table follows through its signals.
    void insertLines(int i, int count);
    void removeLines(int i, int count);
    void setLineText(int i, const QString &text);

    // Prepares a run from line n: the lines before it Completed with "ok"
    // when the run resumes an interrupted one, else Skipped with "skipped";
    // the lines from n on In queue without response. A negative n, or one
    // beyond the end, marks every line and clears none.
    void reset(int n, bool resumed);

    int memUsage() const override;

protected:
    void loadImpl() override;
    void unloadImpl() override;

private:
    void connectLines();
    const QStringView *intern(const QString &text);
    void dropResponses();

    sequential_storage<quint8> m_states;
    sequential_storage<const QStringView *> m_responseIndex;
    block_storage<QStringView> m_lineViews;
    block_storage<QChar> m_editedTexts;
    // Stored texts by content, so a repeated answer reuses its view.
    QHash<QStringView, const QStringView *> m_interned;
    QObject m_connectionContext;
};
