#pragma once

#include "execution/Program.h"

#include <QString>

// The program of one user macro, named by its id (QUuid text). Every run
// looks the macro up afresh: a macro the manager does not know runs nothing
// and ends at once without error. A macro program has no main executor. A
// library macro (Macro::runFrame) runs inside its frame (ToolChangeRun).
class MacroProgram : public Program
{
    Q_OBJECT
public:
    explicit MacroProgram(QObject *parent = nullptr) : Program(parent) {}
    explicit MacroProgram(const QString &macroId) : Program(nullptr), m_macroId(macroId) {}

    const QString &macroId() const { return m_macroId; }
    void setMacroId(const QString &macroId) { m_macroId = macroId; }

protected:
    void buildSteps(ExecutionContext *context) override;

private:
    QString m_macroId;
};
