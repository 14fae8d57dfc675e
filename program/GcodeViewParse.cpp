/*
 * Chooses a line parser by machine kind, runs it over the source and packs geometry, subprogram
 * labels and line index into a new model the caller owns. A parse stopped by an error still
 * returns its partial model, with the reason in the error text; running out of memory throws
 * instead.
 */
#include "program/GcodeViewParse.h"

#include "program/GCodeModel.h"
#include "program/LineParsers.h"
#include "program/LoadMemoryError.h"

#include <algorithm>
#include <memory>

namespace {

template<typename Parser>
GCodeModel *parseWith(ParserLineSource *source, const GcodeViewParse::Settings &settings, QString *error)
{
    const int lines = source ? source->lineCount() : 0;
    // The line the parse had reached when memory ran out; what it built is
    // freed before the error (of a few bytes itself) is made.
    int outOfMemoryAt = 0;
    try {
        sequential_storage<qint32> lineIndex(4194304);
        lineIndex.resize(lines);
        Parser parser(source, settings);
        try {
            parser.run(lineIndex);
            *error = parser.parser().errorText();
            // Held by a smart pointer until release, so an allocation failing in a later step
            // frees the half-filled model.
            auto model = std::make_unique<GCodeModel>();
            model->setGeometry(parser.createGeometry());
            model->setSubprograms(parser.parser().subprograms().takeLabels());
            model->setLineIndex(std::move(lineIndex));
            return model.release();
        } catch (const std::bad_alloc &) {
            outOfMemoryAt = std::max(1, parser.lineReached() + 1);
        }
    } catch (const std::bad_alloc &) {
        outOfMemoryAt = 1;
    }
    throw LoadMemoryError(LoadMemoryError::toolpathText(outOfMemoryAt));
}

} // namespace

GcodeViewParse::GcodeViewParse() = default;
GcodeViewParse::~GcodeViewParse() = default;

GCodeModel *GcodeViewParse::parse(ParserLineSource *source)
{
    m_error.clear();
    switch (m_settings.kind) {
    case Rotary:
        return parseWith<line_parsers::RotaryLineParser>(source, m_settings, &m_error);
    case Lathe:
        return parseWith<line_parsers::LatheLineParser>(source, m_settings, &m_error);
    // Gantry and any unknown kind land here.
    default:
        return parseWith<line_parsers::XYZLineParser>(source, m_settings, &m_error);
    }
}
