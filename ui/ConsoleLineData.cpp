#include "ui/ConsoleLineData.h"

#include <QAbstractTextDocumentLayout>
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
    keepPosition();
    m_cursor = QTextCursor(m_edit->document());
    m_cursor.beginEditBlock();
    m_open = true;
    m_timer.start();
}

void ConsoleEditBatch::keepPosition()
{
    QScrollBar *bar = m_edit->verticalScrollBar();
    m_valueKept = bar->value();
    m_maximumKept = bar->maximum();
    m_followBottom = bar->value() == bar->maximum();
    m_top = QTextCursor();
    if (m_followBottom)
        return;
    // The edit's scroll value counts lines from the top of the document.
    const QTextBlock top = m_edit->document()->findBlockByLineNumber(bar->value());
    m_top = QTextCursor(top);
    m_topLineInBlock = bar->value() - top.firstLineNumber();
}

void ConsoleEditBatch::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_timer.stop();
    if (m_edit) {
        // A moved value is the operator's scrolling, and where it went is
        // what to keep. Scrolling may have measured the unfinished text, so
        // its bottom is either end of the range.
        QScrollBar *bar = m_edit->verticalScrollBar();
        if (bar->value() != m_valueKept) {
            const int keptMaximum = m_maximumKept;
            keepPosition();
            m_followBottom = m_followBottom || bar->value() == keptMaximum;
        }
    }
    // Dropped before the group ends, so that the document's own limit
    // finds nothing to drop.
    dropBeyondLimit();
    m_cursor.endEditBlock();
    m_cursor = QTextCursor();
    if (!m_edit)
        return;
    // The layout reports a new size only when the paragraph count changed,
    // and a full console drops as many as it gains: the edit measures the
    // text again here, or its scroll range stays as the unfinished text
    // made it.
    if (QAbstractTextDocumentLayout *layout = m_edit->document()->documentLayout())
        emit layout->documentSizeChanged(layout->documentSize());
    QScrollBar *bar = m_edit->verticalScrollBar();
    if (m_followBottom)
        bar->setValue(bar->maximum());
    else if (!m_top.isNull())
        bar->setValue(m_top.block().firstLineNumber() + m_topLineInBlock);
    m_top = QTextCursor();
}

QTextCursor ConsoleEditBatch::cursorAt(int position)
{
    open();
    QTextCursor cursor(m_edit->document());
    // Inside the open group a cursor placed by position lays nothing out.
    cursor.setPosition(position);
    return cursor;
}

QTextBlock ConsoleEditBatch::appendParagraph(const QString &text)
{
    if (!m_edit)
        return QTextBlock();
    QTextDocument *document = m_edit->document();
    QTextCursor cursor = cursorAt(document->characterCount() - 1);
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    return cursor.block();
}

QTextBlock ConsoleEditBatch::appendToParagraph(const QTextBlock &block, const QString &text)
{
    if (!m_edit || !block.isValid())
        return QTextBlock();
    QTextCursor cursor = cursorAt(block.position() + block.length() - 1);
    cursor.insertText(text);
    return cursor.block();
}

void ConsoleEditBatch::keepBounded()
{
    if (m_open && m_edit && m_edit->maximumBlockCount() > 0
        && m_edit->document()->blockCount() >= 2 * m_edit->maximumBlockCount())
        dropBeyondLimit();
}

void ConsoleEditBatch::dropBeyondLimit()
{
    if (!m_edit)
        return;
    QTextDocument *document = m_edit->document();
    const int limit = m_edit->maximumBlockCount();
    const int excess = document->blockCount() - limit;
    if (limit <= 0 || excess <= 0)
        return;
    // One selection from the top to the first paragraph kept: the removal
    // deletes the dropped paragraphs' data.
    QTextCursor cursor(document);
    cursor.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

ConsoleCmdData::ConsoleCmdData(QPlainTextEdit *edit, ConsoleEditBatch *batch, const controller::command::TCommand &command)
    : m_edit(edit)
    , m_batch(batch)
{
    m_block = batch->appendParagraph(command->text());
    m_lastBlock = m_block;
    m_block.setUserData(this);
    connect(command.data(), &controller::command::Command::receivedResponse, this, &ConsoleCmdData::onResponse);
    connect(command.data(), &controller::command::Command::done, this, &ConsoleCmdData::onDone);
}

ConsoleCmdData::~ConsoleCmdData() = default;

void ConsoleCmdData::appendToLine(const QString &text)
{
    if (!m_edit || !m_batch || !m_lastBlock.isValid())
        return;
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    // Dropping paragraphs at the limit waits for the batch, so this line
    // (and this object) stays while the text goes in.
    m_lastBlock = m_batch->appendToParagraph(m_lastBlock, plain);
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
    // Placed by position: inside the console's open batch nothing is laid out.
    cursor.setPosition(block.position() + block.length() - 1);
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
    const int end = block.position() + block.length() - 1;
    QTextCursor cursor(block);
    cursor.setPosition(end);
    cursor.setPosition(end - oldLength, QTextCursor::KeepAnchor);
    cursor.insertText(m_suffix);
    return true;
}

void RepeatedTextData::updateSuffix()
{
    m_suffix = QStringLiteral(" [%1]").arg(m_count);
}
