#pragma once

#include "core/AsyncTask.h"
#include "core/Vector.h"
#include "program/BoundingBox.h"
#include "program/GcodeParser.h"
#include "program/ParserLineSource.h"
#include "program/ProgramData.h"
#include "program/SubprogramsProcessor.h"

#include <QString>
#include <QTest>
#include <QVector>

#include <cmath>

Q_DECLARE_METATYPE(BoundingBox)

namespace QTest {
template<>
inline char *toString(const Vector3D &v)
{
    return qstrdup(v.toString().c_str());
}
} // namespace QTest

namespace parsetest {

class IdleTask : public AsyncTask
{
public:
    void start() override {}
};

// One target point as the parser's owners see it, with the program line it
// belongs to (the parser's progress: calls count towards the calling line).
struct Point
{
    int line;
    TargetPoint point;
    ArcParams arc;
    bool hasArc;
    TargetPoint previous;

    float operator[](int axis) const { return point.axis(axis); }
};

struct Run
{
    QVector<Point> points;
    QVector<int> parsedLines;  // in the order read
    QVector<int> skippedLines; // passed over without parsing
    QVector<double> dwells;    // per nextLine
    QString error;
    int progress = 0;
    QVector<SubprogramEntry> labels;
    bool finished = false;
};

// Parses a whole program as the line parsers do: nextLine, then every pair.
inline Run parse(const QString &text, int maxLines = 100000, AsyncTask *task = nullptr)
{
    ProgramData data;
    const QString loadError = data.setText(text);
    Q_ASSERT(loadError.isNull());
    IdleTask idle;
    ParserLineSource source(&data, task ? task : &idle);
    GcodeParser parser;
    parser.setLineSource(&source);
    Run run;
    for (int n = 0; n < maxLines; ++n) {
        const GcodeParser::LineCursor before = parser.cursor();
        if (!parser.nextLine()) {
            run.finished = true;
            break;
        }
        if (before.skipLines > 0)
            run.skippedLines << before.currentLine;
        else if (before.currentLine < before.lineCount)
            run.parsedLines << before.currentLine;
        run.dwells << parser.dwell();
        const TargetPoint *previous = nullptr;
        const TargetPoint *current = nullptr;
        while (parser.nextPoint(previous, current)) {
            Point p{parser.progress() - 1, *current, ArcParams(), current->arc() != nullptr, *previous};
            if (current->arc())
                p.arc = *current->arc();
            run.points << p;
        }
    }
    run.error = parser.errorText();
    run.progress = parser.progress();
    for (const SubprogramEntry &e : parser.subprograms().labels())
        run.labels << e;
    return run;
}

inline bool same(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-4f;
}

} // namespace parsetest
