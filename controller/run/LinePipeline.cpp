/*
 * Feeds a string executor one line at a time: takeNextLine() pulls from the source until a line
 * survives trimming and the skip patterns, and transform() is a separate step for the caller. Both
 * read the rules through m_rules, which points to this pipeline or to the one it shares with.
 */
#include "controller/run/LinePipeline.h"

#include "controller/run/CmdTransformer.h"

#include <memory>

LinePipeline::~LinePipeline()
{
    // Only the pipeline's own lists are deleted; shared rules stay with their owner.
    qDeleteAll(m_skipPatterns);
    qDeleteAll(m_transformers);
}

LinePipeline::LineSource LinePipeline::listSource(const QStringList &lines)
{
    // Held by shared pointer so that copies of the returned function advance one common position.
    auto state = std::make_shared<std::pair<QStringList, int>>(lines, 0);
    return [state]() -> std::optional<QString> {
        if (state->second >= state->first.size())
            return std::nullopt;
        return state->first.at(state->second++);
    };
}

QStringList LinePipeline::splitText(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

void LinePipeline::shareRules(const LinePipeline *other)
{
    // Copies the other's target, not its address: if B already uses A's rules, C sharing with B
    // points straight to A. Null returns to the own rules.
    m_rules = other ? other->m_rules : this;
}

void LinePipeline::addSkipPattern(const QString &pattern)
{
    m_skipPatterns.append(new QRegularExpression(pattern));
}

void LinePipeline::addTransformer(CmdTransformer *transformer)
{
    if (transformer && !m_transformers.contains(transformer))
        m_transformers.append(transformer);
}

void LinePipeline::removeTransformers(const std::function<bool(CmdTransformer *)> &which)
{
    // Runs backwards so that a removal does not shift the entries still to be tested.
    for (int i = m_transformers.size() - 1; i >= 0; --i) {
        if (which(m_transformers.at(i)))
            delete m_transformers.takeAt(i);
    }
}

bool LinePipeline::isSkipped(const QString &line) const
{
    const QList<QRegularExpression *> &patterns = m_rules->m_skipPatterns;
    if (patterns.isEmpty())
        return false;
    const QString upper = (m_rules->m_skipView ? m_rules->m_skipView(line) : line).toUpper();
    for (const QRegularExpression *pattern : patterns) {
        if (pattern->match(upper).hasMatch())
            return true;
    }
    return false;
}

std::optional<QString> LinePipeline::takeNextLine()
{
    if (!m_source)
        return std::nullopt;
    for (;;) {
        std::optional<QString> line = m_source();
        if (!line)
            return std::nullopt;
        const QString trimmed = line->trimmed();
        if (trimmed.isEmpty() || isSkipped(trimmed))
            continue;
        return trimmed;
    }
}

QString LinePipeline::transform(const QString &line, int lineIndex) const
{
    QString result = line;
    for (CmdTransformer *transformer : m_rules->m_transformers)
        result = lineIndex < 0 ? transformer->transform(result) : transformer->transformAt(result, lineIndex);
    return result;
}
