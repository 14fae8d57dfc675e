#pragma once

#include "dxf/DxfParser.h"
#include "dxf/GcodeTool.h"

#include <QObject>

#include <memory>

// Writes the whole program for the elements of a drawing: the frame (start
// marker, title comment, modal preamble, end), the placement of the drawing
// and the elements in file order, their moves by the settings' tool. A
// drawing that reaches below X 0 or Y 0 is shifted so that its lowest X or Y
// becomes 0.
class GcodeGenerator : public QObject
{
    Q_OBJECT
public:
    // The settings must outlive the generator; they are only read.
    explicit GcodeGenerator(const GcodeToolSettings *settings, QObject *parent = nullptr);
    ~GcodeGenerator() override;

    // The program; consumes (frees and empties) the elements. Runs once.
    QString generate(DxfElementList &elements, const QString &name);

    // The first reason the program written is not valid (see GcodeTool),
    // or an element's own problem; empty when it is valid.
    QString problem() const;

    static QString header(const QString &name);
    static QString preamble();
    static QString footer();
    // "(name)", the name made safe for a comment: parentheses become
    // brackets (one would end the comment early) and control characters
    // blanks (a line feed would start a G-code line).
    static QString comment(const QString &name);

    GcodeTool *tool() const { return m_tool.get(); }

private:
    std::unique_ptr<GcodeTool> m_tool;
    QString m_problem;
};
