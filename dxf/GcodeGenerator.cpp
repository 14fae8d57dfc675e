/*
 * Frames the tool's moves as a complete program, building it directly in the tool's output buffer.
 * A first pass over the elements finds the placement and any problem, a second writes and frees
 * them, so problem() is meaningful only after generate.
 */
#include "dxf/GcodeGenerator.h"

#include <algorithm>
#include <limits>

GcodeGenerator::GcodeGenerator(const GcodeToolSettings *settings, QObject *parent)
    : QObject(parent)
    , m_tool(createTanBladeGcodeTool(settings))
{
}

GcodeGenerator::~GcodeGenerator() = default;

QString GcodeGenerator::comment(const QString &name)
{
    QString text = name;
    // Replaces character for character, so "part(1)" becomes "(part[1])".
    for (QChar &c : text) {
        if (c == QLatin1Char('('))
            c = QLatin1Char('[');
        else if (c == QLatin1Char(')'))
            c = QLatin1Char(']');
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return QLatin1Char('(') + text + QLatin1Char(')');
}

QString GcodeGenerator::header(const QString &name)
{
    return QLatin1String("%\n") + comment(name) + QLatin1Char('\n');
}

QString GcodeGenerator::preamble()
{
    // XY plane, millimetres and absolute coordinates: the tool writes its numbers as absolute
    // millimetre positions.
    return QStringList({QStringLiteral("G17"), QStringLiteral("G21"), QStringLiteral("G90")}).join(QLatin1Char(' '))
        + QLatin1Char('\n');
}

QString GcodeGenerator::footer()
{
    return QStringLiteral("M2\n%");
}

QString GcodeGenerator::problem() const
{
    // An element's problem goes before one the tool met while writing.
    if (!m_problem.isEmpty())
        return m_problem;
    return m_tool ? m_tool->problem() : QString();
}

QString GcodeGenerator::generate(DxfElementList &elements, const QString &name)
{
    QString head = header(name) + preamble();
    if (!m_tool) {
        elements.clear();
        return head + footer();
    }
    QByteArray &out = m_tool->output();
    out = head.toUtf8();

    // Starting at 0 means only negative corners count: lowest X values of 3 and -12.5 give -12.5,
    // while 3 and 8 leave 0.
    QPointF offset;
    qsizetype segments = 0;
    for (const auto &element : elements) {
        offset.setX(std::min(offset.x(), element->lowestCorner().x()));
        offset.setY(std::min(offset.y(), element->lowestCorner().y()));
        if (m_problem.isEmpty())
            m_problem = element->problem();
        segments += element->lines().size();
    }
    // About 30 bytes a segment: one reservation instead of many copies.
    out.reserve(int(std::min<qsizetype>(segments * 32 + 256, std::numeric_limits<int>::max() / 2)));
    // The tool starts out marked as raised, so without this explicit lift no later move would
    // write one. It also has to precede start, which turns the blade axis to 0.
    m_tool->raise();
    m_tool->start();
    for (auto &element : elements) {
        m_tool->element(element.get(), offset);
        // Frees each element once written, so the whole drawing is not held beside the growing
        // program.
        element.reset();
    }
    elements.clear();
    // Lifts the blade and returns it to the origin, which must happen before the footer ends the
    // program.
    m_tool->finish();
    out += footer().toLatin1();
    return QString::fromUtf8(m_tool->takeOutput());
}
