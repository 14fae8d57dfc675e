// The G-code path a program file takes: load into lines, lex, parse, the
// toolpath model of a gantry, a rotary or a lathe machine, and the job time
// estimate. The first byte of the input chooses the settings (machine kind,
// arc step and mode, view factors, rotary axis, lathe angle axis, planner
// size); the rest is the program text.

#include "FuzzSupport.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/GcodeLineLexer.h"
#include "program/GcodeViewParse.h"
#include "program/ParserLineSource.h"
#include "program/PlannerParser.h"
#include "program/ProgramData.h"
#include "program/TimePlanner.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Smaller than the program's own: a fuzzer must run thousands of inputs a
// second. The rules that apply the limits are the same.
ParseLimits fuzzLimits()
{
    ParseLimits limits;
    limits.movePieces = 20000;
    limits.programPieces = 100000;
    limits.callLines = 100000;
    return limits;
}

void checkModel(const GCodeModel &model, int lines, const ParseLimits &limits)
{
    const int segments = model.geometry()->lines().count();
    FUZZ_CHECK(segments <= limits.programPieces, "%d segments", segments);
    FUZZ_CHECK(model.lineIndex().count() == lines, "index of %d entries for %d lines", model.lineIndex().count(),
               lines);
    qint32 previous = -1;
    for (int i = 0; i < lines; ++i) {
        const qint32 entry = model.lineIndex()[i];
        FUZZ_CHECK(entry >= -1 && entry < segments, "line %d: segment %d of %d", i, entry, segments);
        FUZZ_CHECK(entry >= previous, "line %d: segment %d after %d", i, entry, previous);
        previous = entry;
    }
    for (const SubprogramEntry &entry : model.subprograms()) {
        FUZZ_CHECK(entry.line >= 0 && entry.line < lines, "label O%d at line %d", entry.number, entry.line);
        FUZZ_CHECK(entry.endLine >= -1 && entry.endLine < lines, "label O%d ends at %d", entry.number,
                   entry.endLine);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned mode = data[0];
    ProgramData program;
    if (!program.setText(QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1))).isNull())
        return 0;
    const int lines = program.lineCount();

    GcodeLineLexer lexer;
    for (int i = 0; i < lines; ++i) {
        const QStringView line = *program.line(i);
        lexer.parse(line);
        stripComments(line.toString());
        extractToolNumber(line.toString());
    }

    // Each table of the model reserves megabytes, which the address
    // sanitizer pays for page by page: one kind per input keeps the rate up.
    static const double steps[] = {0.0, 0.1, 1.0, 5.0};
    const int kind = int(mode % 3);
    const double arcStep = steps[(mode / 3) % 4];
    const bool degrees = (mode / 12) % 2;
    const float sign = (mode / 24) % 2 ? -1.0f : 1.0f;
    const bool variant = (mode / 48) % 2;
    const ParseLimits limits = fuzzLimits();

    GcodeViewParse parse;
    parse.setKind(kind);
    parse.setArcStep(arcStep, degrees);
    parse.setPlaneNormals(Vector3D(sign, 1.0f, -sign));
    parse.setRotaryAxis(variant ? Vector3D(0.0f, 1.0f, 0.0f) : Vector3D(1.0f, 0.0f, 0.0f));
    parse.setLatheAngleAxis(variant ? 3 : -1);
    parse.setInitialSpindleSpeed(variant ? 0.0 : 1000.0);
    parse.setLimits(limits);
    {
        ParserLineSource source(&program, nullptr);
        const std::unique_ptr<GCodeModel> model(parse.parse(&source));
        checkModel(*model, lines, limits);
    }

    TimePlannerSettings settings;
    settings.bufferSize = (mode / 96) % 2 ? 1 : 15;
    TimePlanner planner(settings);
    PlannerParser parser;
    parser.setLimits(limits);
    parser.arcInterpolator().setStep(arcStep);
    parser.arcInterpolator().setDegreeMode(degrees);
    ParserLineSource source(&program, nullptr);
    parser.setLineSource(&source);
    const double minutes = estimateJobMinutes(parser, planner);
    FUZZ_CHECK(!(minutes < 0.0), "%g minutes", minutes);
    return 0;
}
