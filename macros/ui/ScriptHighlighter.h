#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Colours macro text on the script editor's dark background: JavaScript
// keywords, numbers, strings and comments, G-code words, the names of the "$"
// object and its members, and include lines. The rules are fixed regular
// expressions compiled once here; their word lists are this class's own (it
// never asks the script engine).
//
// Single-line rules are applied in list order, a later one painting over an
// earlier one, so strings and comments win over what they contain and the
// include rule over the comment rule. Block comments come last and may span
// blocks: the block state is 0 outside one, k > 0 inside the construct of
// multi-line rule k. A "/*" inside a string or a line comment opens a block
// comment too; the rules do not parse JavaScript.
class ScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // Attaches to the document, which then owns the highlighter.
    explicit ScriptHighlighter(QTextDocument *document);
    ~ScriptHighlighter() override;

protected:
    void highlightBlock(const QString &text) override;

private:
    struct HighlightingRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    struct MultiLineRule
    {
        QRegularExpression start;
        QRegularExpression end;
        QTextCharFormat format;
    };

    static QTextCharFormat makeFormat(const QColor &colour, int weight);
    void applyRules(const QString &text);
    void highlightMultiLine(const QString &text);

    QList<HighlightingRule> rules;
    QList<MultiLineRule> multiLineRules;
};
