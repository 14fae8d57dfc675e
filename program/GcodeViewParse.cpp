#include "program/GcodeViewParse.h"

#include "program/GCodeModel.h"
#include "program/LineParsers.h"

namespace {

template<typename Parser>
GCodeModel *parseWith(ParserLineSource *source, const GcodeViewParse::Settings &settings, QString *error)
{
    const int lines = source ? source->lineCount() : 0;
    sequential_storage<qint32> lineIndex(4194304);
    lineIndex.resize(lines);

    Parser parser(source, settings);
    parser.run(lineIndex);
    *error = parser.parser().errorText();

    auto *model = new GCodeModel();
    model->setGeometry(parser.createGeometry());
    model->setSubprograms(parser.parser().subprograms().takeLabels());
    model->setLineIndex(std::move(lineIndex));
    return model;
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
    default:
        return parseWith<line_parsers::XYZLineParser>(source, m_settings, &m_error);
    }
}
