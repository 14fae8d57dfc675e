#pragma once

#include "core/Executable.h"

#include <QString>

// The program that runs one user macro, named by its id (QUuid text).
// Placeholder until the macro program is built: it knows no macro yet, so a
// run ends at once, without error and without sending anything, as a macro
// program does whose id names no macro.
class MacroProgram : public Executable
{
public:
    explicit MacroProgram(const QString &macroId = QString()) : m_macroId(macroId) {}

    const QString &macroId() const { return m_macroId; }
    void setMacroId(const QString &macroId) { m_macroId = macroId; }

protected:
    void doStart(ExecutionContext *) override { complete(true); }

private:
    QString m_macroId;
};
