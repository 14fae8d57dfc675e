#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CmdTransformer;

// Where the lines of a string executor come from and how each is cleaned
// before it becomes a command: lines are pulled one at a time from the
// source, trimmed, blank and skipped lines dropped, then passed through the
// transformers in order. Skip patterns are tested against the upper-cased
// line, so their letters must be upper case. A pipeline may use another
// one's skip patterns and transformers in place of its own (a nested run of
// the same program), seeing them as they change.
class LinePipeline
{
public:
    using LineSource = std::function<std::optional<QString>()>;

    LinePipeline() = default;
    ~LinePipeline();
    LinePipeline(const LinePipeline &) = delete;
    LinePipeline &operator=(const LinePipeline &) = delete;

    void setLineSource(LineSource source) { m_source = std::move(source); }
    bool hasLineSource() const { return static_cast<bool>(m_source); }
    // A source over a private copy of the list, one element per call.
    static LineSource listSource(const QStringList &lines);
    // The text split at "\n", empty parts kept.
    static QStringList splitText(const QString &text);

    // From now on the skip patterns and transformers are those of the other
    // pipeline (of the one it shares with, if any), which must outlive this one.
    void shareRules(const LinePipeline *other);

    // Compiled once here.
    void addSkipPattern(const QString &pattern);
    // What the skip patterns see of a line (the line itself unless set): a
    // program's tool-change patterns look at the line without its comments,
    // so that a comment naming a tool does not drop the move it annotates.
    void setSkipView(std::function<QString(const QString &)> view) { m_skipView = std::move(view); }
    // Takes ownership.
    void addTransformer(CmdTransformer *transformer);
    const QList<CmdTransformer *> &transformers() const { return m_rules->m_transformers; }
    // Removes (and deletes) the transformers the predicate selects; the others keep their places.
    void removeTransformers(const std::function<bool(CmdTransformer *)> &which);

    bool isSkipped(const QString &line) const;
    // The next trimmed, non-blank, not skipped line; none when the source is
    // exhausted (or missing).
    std::optional<QString> takeNextLine();
    // The line through every transformer in order; the index is the line's
    // program line when known (-1: the line the program handed out last).
    QString transform(const QString &line, int lineIndex = -1) const;
    // What is sent of a line: trimmed and upper-cased.
    static QString finish(const QString &line) { return line.trimmed().toUpper(); }

private:
    const LinePipeline *m_rules = this;
    LineSource m_source;
    QList<QRegularExpression *> m_skipPatterns;
    std::function<QString(const QString &)> m_skipView;
    QList<CmdTransformer *> m_transformers;
};
