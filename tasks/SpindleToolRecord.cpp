/*
 * Moves the tool state between the script variables and the settings record: restore() copies the
 * selected board's record into the variables, and each toolChanged signal copies them back and
 * saves the file when something differs. Call selectBoard() before restore(), which reads
 * whichever record is current.
 */
#include "tasks/SpindleToolRecord.h"

#include "controller/CncInfo.h"
#include "execution/ScriptVars.h"
#include "settings/CncSettings.h"

SpindleToolRecord::SpindleToolRecord(ScriptVars *vars, CncSettings *records, QObject *parent)
    : QObject(parent)
    , m_vars(vars)
    , m_records(records)
{
    connect(m_vars, &ScriptVars::toolChanged, this, &SpindleToolRecord::store);
}

void SpindleToolRecord::selectBoard(const controller::CncInfo &info)
{
    m_records->cncKey(info.modelName(), info.boardSerial());
}

void SpindleToolRecord::restore()
{
    const CncSettings::SpindleTool spindle = m_records->currentConfig().spindleTool;
    m_vars->setToolState(spindle.tool, spindle.known);
}

void SpindleToolRecord::store()
{
    if (m_records->currentKey().isEmpty())
        return;
    const CncSettings::SpindleTool now{m_vars->isToolKnown(), m_vars->currentTool()};
    CncSettings::SpindleTool &stored = m_records->currentConfig().spindleTool;
    // A toolChanged raised by restore() finds equal values here, so it causes no file write.
    if (stored == now)
        return;
    stored = now;
    m_records->save();
}
