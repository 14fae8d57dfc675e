/*
 * Rewrites a line one map entry at a time, working on upper-case text and writing its results in
 * lower case until the final conversion. With X to Y and Y to X, "X1 Y2" becomes "y1 Y2", then "y1
 * x2", and comes back as "Y1 X2", whichever entry the hash yields first.
 */
#include "execution/CmdAxisTransformer.h"

#include "program/GcodeLineLexer.h"

#include <QRegularExpression>

QString CmdAxisTransformer::transform(const QString &line)
{
    QString text = stripComments(line).toUpper();
    static const QRegularExpression numberPattern(QStringLiteral("(\\s*)([+-]?\\d*\\.?\\d*)(\\s*)"));
    for (auto it = m_axisMap.constBegin(); it != m_axisMap.constEnd(); ++it) {
        const QString &key = it.key();
        const QString lowered = it.value().toLower();
        // Letters written are lower case, so they are never found again.
        for (int at = text.indexOf(key); at >= 0; at = text.indexOf(key, at)) {
            const int numberStart = at + key.size();
            const QRegularExpressionMatch m = numberPattern.match(text, numberStart, QRegularExpression::NormalMatch,
                                                                  QRegularExpression::AnchoredMatchOption);
            // Every part of the pattern is optional, so a letter without a number gives an empty
            // string here and is replaced alone. An empty target removes the word together with
            // its number.
            const QString number = m.hasMatch() ? m.captured(0) : QString();
            QString replacement;
            replacement.reserve(lowered.size() * (1 + number.size()));
            for (const QChar c : lowered) {
                replacement += c;
                replacement += number;
            }
            text.replace(at, key.size() + number.size(), replacement);
            at += replacement.size();
        }
    }
    return text.toUpper();
}
