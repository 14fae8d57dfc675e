#pragma once

#include <QObject>

class CncSettings;
class ScriptVars;

namespace controller {
class CncInfo;
}

// The tool in the spindle kept in the connected board's record of
// "cnc_cfg.ini": every change of the macro variables' tool (or of whether it
// is known; a change begun and not ended leaves it not known) is written to
// the file at once, and a new session takes the tool from the record, since
// the T of the board's "$G" answer is only its last selection (0 after a
// reset), never the tool in the spindle. Before a board is chosen nothing is
// written.
class SpindleToolRecord : public QObject
{
    Q_OBJECT
public:
    // Neither is owned; both outlive this.
    SpindleToolRecord(ScriptVars *vars, CncSettings *records, QObject *parent = nullptr);

    // The identified board's group of the file is the record from now on.
    void selectBoard(const controller::CncInfo &info);
    // The variables take the tool of the board's record (not known for a
    // board met the first time).
    void restore();

private:
    void store();

    ScriptVars *m_vars;
    CncSettings *m_records;
};
