/*
 * Builds two tables of regular expressions in the constructor and paints text from them one block
 * at a time. The word-list functions return pattern fragments, some with groups and quantifiers of
 * their own, which the constructor joins into alternations, so each entry must stay a valid
 * expression. Qt calls highlightBlock() for a block, which runs the single-line table and then the
 * block comment scan. Only that scan reads and sets the block state, the one thing carried from a
 * block to the next.
 */
#include "macros/ui/ScriptHighlighter.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>

namespace {

constexpr int normal = 50;
constexpr int bold = 75;

QStringList axes()
{
    return {QStringLiteral("all"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
            QStringLiteral("A"),   QStringLiteral("B"), QStringLiteral("C")};
}

QStringList apiNames()
{
    const QString identifier = QStringLiteral("[a-zA-Z_$][a-zA-Z0-9_$]*");
    // Each entry ends up in a group of its own, so "tc|tn|status" stays one alternative among the
    // others. Alternatives are tried from left to right, which is why the "inputs." entry stands
    // before "input".
    return {QStringLiteral("gc\\.(cs|f|s)"),
            QStringLiteral("tc|tn|status"),
            QStringLiteral("inputs\\.([a-z]*[0-9]*)"),
            QStringLiteral("params\\.(%1)").arg(identifier),
            QStringLiteral("debug"),
            QStringLiteral("message"),
            QStringLiteral("input"),
            QStringLiteral("confirm"),
            QStringLiteral("retval"),
            QStringLiteral("send"),
            QStringLiteral("exit"),
            QStringLiteral("wait"),
            QStringLiteral("savevar"),
            QStringLiteral("readvar"),
            QStringLiteral("dbtable"),
            QStringLiteral("executors"),
            QStringLiteral("current_executor"),
            QStringLiteral("tasklist"),
            QStringLiteral("tool_database"),
            QStringLiteral("gotosafe"),
            QStringLiteral("hold"),
            QStringLiteral("unhold"),
            QStringLiteral("num"),
            QStringLiteral("(wc|mc|prb)\\.(%1)").arg(axes().join(QLatin1Char('|')).toLower()),
            QStringLiteral("rt"),
            QStringLiteral("state"),
            QStringLiteral("outputs"),
            QStringLiteral("ext"),
            QStringLiteral("file"),
            QStringLiteral("user")};
}

QStringList methods()
{
    // The rule built from these names has no word boundary at its end, so where one name begins
    // another the longer must come first: with "read" ahead of "read_param", only the ".read" of
    // ".read_param" would be painted.
    return QStringLiteral(
               "reset hold start_hold start stop jog_cancel coarse_plus coarse_minus fine_plus fine_minus "
               "flood_toggle mist_toggle is_running add_task get_size read_param set_param open read write close "
               "get_tool create_tool update_tool delete_tool add_tool rate_reset rate_plus rate_minus "
               "min_feedrate_reset min_feedrate_plus min_feedrate_minus min_height_reset min_height_plus "
               "min_height_minus max_height_reset max_height_plus max_height_minus toggle_mode z_plus_1mm "
               "z_plus_01mm z_plus_001mm z_minus_1mm z_minus_01mm z_minus_001mm x_plus_1mm x_plus_01mm "
               "x_plus_001mm x_minus_1mm x_minus_01mm x_minus_001mm y_plus_1mm y_plus_01mm y_plus_001mm "
               "y_minus_1mm y_minus_01mm y_minus_001mm comment radius length measured_length tool_no "
               "home_directory os")
        .split(QLatin1Char(' '));
}

QStringList keywords()
{
    return QStringLiteral("var if else for while do new function return switch case break default this "
                          "parseFloat parseInt")
        .split(QLatin1Char(' '));
}

QStringList properties()
{
    return {QStringLiteral("ov"),      QStringLiteral("feed"),  QStringLiteral("spindle"),
            QStringLiteral("coolant"), QStringLiteral("rapid"), QStringLiteral("homing"),
            QStringLiteral("speed"),   QStringLiteral("flood"), QStringLiteral("mist"),
            QStringLiteral("status"),  QStringLiteral("thc"),   QStringLiteral("move_on_hold"),
            QStringLiteral("out\\d{1,2}_toggle"), QStringLiteral("output"), QStringLiteral("inputs\\.([a-z][0-9]*)"),
            QStringLiteral("rt")};
}

} // namespace

ScriptHighlighter::ScriptHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    const QString quote = QStringLiteral("\"");
    auto add = [this](const QString &pattern, const QColor &colour, int weight,
                      QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption) {
        rules.append({QRegularExpression(pattern, options), makeFormat(colour, weight)});
    };
    const QColor api(152, 118, 170);
    add(QStringLiteral("\\b\\d+\\b"), QColor(88, 151, 187), bold);
    // Takes a word such as G1, G54 or G38.2 first, and otherwise an axis or parameter letter with
    // the digits and points after it, as in X10.5 or F1200.
    add(QStringLiteral("(?<!") + quote + QStringLiteral(")(G\\d{1,2}(\\.\\d)?)|((")
            + axes().join(QLatin1Char('|')) + QStringLiteral("|I|J|K|R|F|S|M|T|P)[0-9.]*)(?!") + quote
            + QStringLiteral(")"),
        QColor(255, 198, 109), bold);
    add(QStringLiteral("\\$\\.((") + apiNames().join(QStringLiteral(")|(")) + QStringLiteral("))"), api, normal);
    add(QStringLiteral("(SendMode|Status)\\.(\\w+)"), QColor(0, 128, 0), normal);
    add(QStringLiteral("\\.((") + methods().join(QStringLiteral(")|(")) + QStringLiteral("))"), api, normal);
    add(QStringLiteral("\\b(") + keywords().join(QLatin1Char('|')) + QStringLiteral(")\\b"), QColor(204, 120, 50),
        bold);
    add(QStringLiteral("\\.((") + properties().join(QStringLiteral(")|(")) + QStringLiteral("))"), api, normal);
    // In ".coolant" this repaints the ".c" as well, which shows no change because the property
    // rule has the same colour and weight.
    add(QStringLiteral("\\.((") + axes().join(QStringLiteral(")|(")) + QStringLiteral("))(\\(\\))?"), api, normal,
        QRegularExpression::CaseInsensitiveOption);
    add(QStringLiteral("outputs\\.((o)(\\d)*)"), QColor(152, 118, 171), normal);
    add(QStringLiteral("\\(\\)"), QColor(255, 255, 255), normal);
    // The lazy ".*?" ends a string at the nearest quote, so "a" + "b" gives two matches and the
    // plus sign between them is not painted as string.
    add(quote + QStringLiteral(".*?") + quote, QColor(106, 135, 89), normal);
    add(QStringLiteral("//(.+)$"), QColor(125, 127, 130), normal);
    add(QStringLiteral("^\\s*//\\s*include\\s*") + quote + QStringLiteral("(.*?)") + quote, QColor(249, 111, 87),
        normal);

    // A rule's place in this list plus one is its block state, so the first entry is state 1.
    multiLineRules.append({QRegularExpression(QStringLiteral("/\\*")), QRegularExpression(QStringLiteral("\\*/")),
                           makeFormat(QColor(125, 127, 130), normal)});
}

ScriptHighlighter::~ScriptHighlighter() = default;

QTextCharFormat ScriptHighlighter::makeFormat(const QColor &colour, int weight)
{
    QTextCharFormat format;
    format.setForeground(QBrush(colour));
    format.setFontWeight(weight);
    return format;
}

void ScriptHighlighter::highlightBlock(const QString &text)
{
    applyRules(text);
    highlightMultiLine(text);
}

void ScriptHighlighter::applyRules(const QString &text)
{
    for (const HighlightingRule &rule : qAsConst(rules)) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // setFormat() replaces the format of the range instead of merging with it, so a number
            // inside a string loses its bold weight as well as its colour.
            if (match.capturedLength() > 0)
                setFormat(match.capturedStart(), match.capturedLength(), rule.format);
        }
    }
}

void ScriptHighlighter::highlightMultiLine(const QString &text)
{
    int state = previousBlockState();
    // previousBlockState() is -1 for the first block. An empty block hands on the state it got, so
    // a blank line within a comment does not end the comment.
    if (text.isEmpty()) {
        setCurrentBlockState(state);
        return;
    }
    int position = 0;
    if (state > 0 && state <= multiLineRules.size()) {
        const MultiLineRule &rule = multiLineRules.at(state - 1);
        const QRegularExpressionMatch end = rule.end.match(text, 0);
        if (!end.hasMatch()) {
            setFormat(0, text.length(), rule.format);
            setCurrentBlockState(state);
            return;
        }
        setFormat(0, end.capturedEnd(), rule.format);
        position = end.capturedEnd();
        state = 0;
    } else {
        state = 0;
    }
    while (position < text.length()) {
        int found = -1;
        QRegularExpressionMatch start;
        for (int i = 0; i < multiLineRules.size(); ++i) {
            const QRegularExpressionMatch match = multiLineRules.at(i).start.match(text, position);
            // The start nearest to position wins; the strict comparison gives a tie to the earlier
            // rule.
            if (match.hasMatch() && (found < 0 || match.capturedStart() < start.capturedStart())) {
                found = i;
                start = match;
            }
        }
        if (found < 0)
            break;
        const MultiLineRule &rule = multiLineRules.at(found);
        const QRegularExpressionMatch end = rule.end.match(text, start.capturedEnd());
        if (!end.hasMatch()) {
            setFormat(start.capturedStart(), text.length() - start.capturedStart(), rule.format);
            state = found + 1;
            break;
        }
        setFormat(start.capturedStart(), end.capturedEnd() - start.capturedStart(), rule.format);
        // Both marks have a fixed length, so position grows on every pass and the loop ends. A
        // rule whose start and end could both match nothing would never advance.
        position = end.capturedEnd();
    }
    setCurrentBlockState(state);
}
