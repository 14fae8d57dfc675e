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
// lines a second. Every edit opens the group first and goes through it:
// the text goes in by position, so no paragraph is laid out while the group
// is open (the edit's own append and cursor moves lay out a paragraph and
// count the lines of the whole document on every call, and its built-in
// paragraph limit lays out each paragraph it drops). The group closes after
// the interval (40 ms unless set): the paragraphs beyond the edit's limit
// are dropped from the top, the document tells its layout once, and only
// what is painted is laid out. A console that stood at its bottom when the
// group opened (or was scrolled there while it was open) scrolls to the
// new bottom; one scrolled up keeps its top line where it is, whatever was
// dropped above it. While the group stays
// open (a turn of the event loop that lasts), the text never grows past
// twice the limit.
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

    // Appends the text as a new paragraph (the first one of an empty
    // document) and returns the last paragraph it made.
    QTextBlock appendParagraph(const QString &text);
    // Inserts the text at the end of the paragraph; a line break starts a
    // new paragraph. Returns the paragraph the text ends in.
    QTextBlock appendToParagraph(const QTextBlock &block, const QString &text);
    // Drops the oldest paragraphs once the open group has grown the text
    // past twice the limit. Whoever calls it holds no paragraph's data: a
    // dropped paragraph deletes its data.
    void keepBounded();

private:
    QTextCursor cursorAt(int position);
    void dropBeyondLimit();
    // Notes whether the console stands at its bottom, or else its top line.
    void keepPosition();

    QPointer<QPlainTextEdit> m_edit;
    QTextCursor m_cursor;
    QTimer m_timer;
    bool m_open = false;
    bool m_followBottom = false;
    // Scrolled up: the start of the top line's paragraph, moved along by
    // the document as text goes in or is dropped, and the top line within it.
    QTextCursor m_top;
    int m_topLineInBlock = 0;
    int m_valueKept = 0;
    int m_maximumKept = 0;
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
