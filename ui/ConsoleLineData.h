#pragma once

#include "controller/command/Command.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextCursor>
#include <QTimer>

class QPlainTextEdit;

// Groups the console's edits of one interval into one change of its
// document: a running program echoes, answers and ends several thousand
// lines a second, and laying the text out once per edit would cost the run
// more than the lines themselves. Every edit opens the group first; the
// group closes after the interval (40 ms unless set), when the document
// lays the new text out, drops what exceeds its paragraph limit and, when
// the console stood at its bottom when the group opened, scrolls to the
// new bottom.
class ConsoleEditBatch : public QObject
{
public:
    static constexpr int defaultInterval = 40;

    explicit ConsoleEditBatch(QPlainTextEdit *edit);
    ~ConsoleEditBatch() override;

    void open();
    void close();
    bool isOpen() const { return m_open; }
    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

private:
    QPointer<QPlainTextEdit> m_edit;
    QTextCursor m_cursor;
    QTimer m_timer;
    bool m_open = false;
    bool m_followBottom = false;
};

// The tie between one command shown in the console and its line. Made when
// the command's echo is written, it becomes the user data of that paragraph:
// the console's document owns it and deletes it with the paragraph (a
// cleared console, or the oldest line dropped at the paragraph limit), which
// ends its connections, so a late reply of a dropped line shows nowhere.
//
// The command is not held: the command's done() (its last holder let it go)
// ends the line with "." and deletes this object.
class ConsoleCmdData : public QObject, public QTextBlockUserData
{
    Q_OBJECT
public:
    // Appends the command's display text as a new paragraph of the edit.
    ConsoleCmdData(QPlainTextEdit *edit, ConsoleEditBatch *batch, const controller::command::TCommand &command);
    ~ConsoleCmdData() override;

    // Inserts the text at the end of the command's line; a line break in it
    // starts new paragraphs, and later text goes after the last of them.
    void appendToLine(const QString &text);

private:
    void onResponse(const controller::command::TCommand &command);
    void onDone();

    QPointer<QPlainTextEdit> m_edit;
    QPointer<ConsoleEditBatch> m_batch;
    // The paragraph that carries this object, and the one the line ends in now.
    QTextBlock m_block;
    QTextBlock m_lastBlock;
    // Reply lines already written: each arrival writes only the new ones.
    int m_shownResponses = 0;
};

// The repeat counter of the console's last paragraph: a message equal to the
// one before it is not written again; the line gets " [2]", " [3]" ... at its
// end instead. The object is the last paragraph's user data while the same
// message keeps coming.
class RepeatedTextData : public QTextBlockUserData
{
public:
    // Puts " [2]" at the end of the document's last paragraph and becomes its data.
    RepeatedTextData(QPlainTextEdit *edit, const QString &text);

    // True (the message is absorbed and the counter goes up) when the text
    // is the repeated one. Otherwise the last paragraph lets this object go,
    // the counter stays as shown, and the message is not absorbed.
    bool tryRepeat(QPlainTextEdit *edit, const QString &text);
    void updateSuffix();

    int count() const { return m_count; }
    const QString &suffix() const { return m_suffix; }

private:
    QString m_text;
    QString m_suffix;
    int m_count = 2;
};
