#include "ui/ConsoleLineData.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

ConsoleEditBatch::ConsoleEditBatch(QPlainTextEdit *edit) : QObject(edit), m_edit(edit)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultInterval);
    connect(&m_timer, &QTimer::timeout, this, &ConsoleEditBatch::close);
}

ConsoleEditBatch::~ConsoleEditBatch()
{
    // A cursor outlives its document safely; the edit may be gone already.
    if (m_open)
        m_cursor.endEditBlock();
}

void ConsoleEditBatch::open()
{
    if (m_open || !m_edit)
        return;
    QScrollBar *bar = m_edit->verticalScrollBar();
    m_followBottom = bar->value() == bar->maximum();
    m_cursor = QTextCursor(m_edit->document());
    m_cursor.beginEditBlock();
    m_open = true;
    m_timer.start();
}

void ConsoleEditBatch::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_timer.stop();
    m_cursor.endEditBlock();
    m_cursor = QTextCursor();
    if (m_followBottom && m_edit) {
        QScrollBar *bar = m_edit->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

ConsoleCmdData::ConsoleCmdData(QPlainTextEdit *edit, ConsoleEditBatch *batch, const controller::command::TCommand &command)
    : m_edit(edit)
    , m_batch(batch)
{
    batch->open();
    edit->appendPlainText(command->text());
    m_block = edit->document()->lastBlock();
    m_lastBlock = m_block;
    m_block.setUserData(this);
    connect(command.data(), &controller::command::Command::receivedResponse, this, &ConsoleCmdData::onResponse);
    connect(command.data(), &controller::command::Command::done, this, &ConsoleCmdData::onDone);
}

ConsoleCmdData::~ConsoleCmdData() = default;

void ConsoleCmdData::appendToLine(const QString &text)
{
    QPlainTextEdit *edit = m_edit.data();
    if (!edit || !m_lastBlock.isValid())
        return;
    if (m_batch)
        m_batch->open();
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    const QStringList lines = plain.split(QLatin1Char('\n'));
    // The paragraph limit is applied when the edit ends (with the batch's);
    // it may drop this line, and with it this object.
    QPointer<ConsoleCmdData> alive(this);
    QTextCursor cursor(m_lastBlock);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.beginEditBlock();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines.at(i));
    }
    cursor.endEditBlock();
    if (alive)
        m_lastBlock = cursor.block();
}

void ConsoleCmdData::onResponse(const controller::command::TCommand &command)
{
    const QStringList responses = command->responses();
    if (responses.size() <= m_shownResponses)
        return;
    const QStringList fresh = responses.mid(m_shownResponses);
    m_shownResponses = responses.size();
    appendToLine(QStringLiteral(" < ") + fresh.join(QLatin1Char('\n')));
}

void ConsoleCmdData::onDone()
{
    QPointer<ConsoleCmdData> alive(this);
    appendToLine(QStringLiteral("."));
    // Clearing the paragraph's data deletes this object and its connections.
    if (alive)
        m_block.setUserData(nullptr);
}

RepeatedTextData::RepeatedTextData(QPlainTextEdit *edit, const QString &text) : m_text(text)
{
    updateSuffix();
    QTextBlock block = edit->document()->lastBlock();
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(m_suffix);
    block.setUserData(this);
}

bool RepeatedTextData::tryRepeat(QPlainTextEdit *edit, const QString &text)
{
    QTextBlock block = edit->document()->lastBlock();
    if (text != m_text) {
        // Deletes this object; the counter stays as shown.
        block.setUserData(nullptr);
        return false;
    }
    const int oldLength = m_suffix.size();
    ++m_count;
    updateSuffix();
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, oldLength);
    cursor.insertText(m_suffix);
    return true;
}

void RepeatedTextData::updateSuffix()
{
    m_suffix = QStringLiteral(" [%1]").arg(m_count);
}
