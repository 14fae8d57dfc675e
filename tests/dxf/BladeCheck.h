#pragma once

// Follows a program the drawing converter wrote, line by line, as the blade
// would move, and names every place where it would be harmed or cut wrong:
// a rapid move with the blade in the work, a cut with it up or from where
// the blade cannot know it stands, a turn in the work beyond the activation
// angle, a cut the blade does not point along, a number a board does not
// take (an exponent), a line it cannot tell. It also gives the cuts, for the
// shape to be compared with the drawing.

#include "program/DxfConverter.h"

#include <QLineF>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace dxftest {

struct BladeRun
{
    QVector<QLineF> cuts;  // every G1 move in X and Y, in order
    QStringList problems;  // "line N: what", empty for a sound program
};

inline BladeRun followBlade(const QString &program, const GcodeToolSettings &settings)
{
    BladeRun run;
    const QStringList lines = program.split(QLatin1Char('\n'));
    const double turnLimit = settings.activationAngle() + 1e-3;
    const double up = settings.safeZ();
    const double down = settings.surfaceZ() - settings.cutDepth();
    enum Height { Unknown, Up, Down } height = Unknown;
    bool known = false; // where the blade stands
    QPointF position;
    double angle = 0;
    bool ended = false;
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));

    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const auto problem = [&run, i, &line](const QString &what) {
            run.problems << QStringLiteral("line %1 \"%2\": %3").arg(i + 1).arg(line, what);
        };
        if (line.isEmpty() || line == QLatin1String("%") || line.startsWith(QLatin1Char('('))
            || line == QLatin1String("G17 G21 G90"))
            continue;
        if (line == QLatin1String("M2")) {
            ended = true;
            continue;
        }
        if (!settings.zByAxis() && line == settings.raiseCommand().trimmed()) {
            height = Up;
            continue;
        }
        if (!settings.zByAxis() && line == settings.lowerCommand().trimmed()) {
            height = Down;
            continue;
        }
        // Words: a letter and a number in fixed notation.
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QMap<QChar, double> w;
        bool wordsOk = true;
        for (const QString &word : words) {
            const QChar letter = word.at(0);
            const QString value = word.mid(1);
            if (!letter.isLetter() || !number.match(value).hasMatch()) {
                problem(QStringLiteral("the word %1 is no letter and number in fixed notation").arg(word));
                wordsOk = false;
                break;
            }
            w.insert(letter, value.toDouble());
        }
        if (!wordsOk)
            continue;
        if (w.contains('F') && !(w.value('F') > 0))
            problem(QStringLiteral("a feed not above 0"));
        const QChar z = settings.zAxis().isEmpty() ? QChar() : settings.zAxis().at(0);
        const QChar a = settings.bladeAxis().at(0);
        const bool rapid = w.value('G', -1) == 0;
        const bool feed = w.value('G', -1) == 1;
        if (!rapid && !feed) {
            problem(QStringLiteral("no G0 or G1"));
            continue;
        }
        if (settings.zByAxis() && w.contains(z)) {
            const double v = w.value(z);
            if (rapid && std::abs(v - up) < 1e-9 && w.size() == 2)
                height = Up;
            else if (feed && std::abs(v - down) < 1e-9 && w.size() <= 3)
                height = Down;
            else
                problem(QStringLiteral("a lift or plunge to no height of the settings"));
            continue;
        }
        if (height == Unknown) {
            problem(QStringLiteral("a move before the blade's height is set"));
            continue;
        }
        if (rapid) {
            if (height != Up)
                problem(QStringLiteral("a rapid move with the blade in the work"));
            if (w.contains(a))
                angle = w.value(a);
            if (w.contains('X') || w.contains('Y')) {
                if (!w.contains('X') || !w.contains('Y'))
                    problem(QStringLiteral("a rapid move without both X and Y"));
                position = QPointF(w.value('X'), w.value('Y'));
                known = true;
            }
            continue;
        }
        const bool moves = w.contains('X') || w.contains('Y');
        if (w.contains(a)) {
            const double turn = std::abs(w.value(a) - angle);
            if (height == Down && turn > turnLimit)
                problem(QStringLiteral("a turn of %1 degrees in the work").arg(turn));
            angle = w.value(a);
        }
        if (!moves)
            continue;
        if (!w.contains('X') || !w.contains('Y'))
            problem(QStringLiteral("a cut without both X and Y"));
        if (height != Down)
            problem(QStringLiteral("a cut with the blade up"));
        if (!known)
            problem(QStringLiteral("a cut from a place the program never moved to"));
        const QPointF end(w.value('X'), w.value('Y'));
        const QLineF cut(position, end);
        run.cuts << cut;
        position = end;
        const double length = cut.length();
        if (!(length > 0)) {
            problem(QStringLiteral("a cut of no length"));
            continue;
        }
        // Along the cut, within what three decimals of each end allow.
        const double direction = std::atan2(cut.dy(), cut.dx()) * 180 / M_PI;
        const double off = std::remainder(angle - direction, 360.0);
        const double allowed = 0.01 + std::asin(std::min(1.0, 0.0015 / length)) * 180 / M_PI;
        if (std::abs(off) > allowed)
            problem(QStringLiteral("the blade points %1 degrees off the cut").arg(off));
    }
    if (!ended)
        run.problems << QStringLiteral("no M2");
    if (height != Up)
        run.problems << QStringLiteral("the program ends with the blade in the work");
    return run;
}

} // namespace dxftest
