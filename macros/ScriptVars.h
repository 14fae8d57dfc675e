#pragma once

#include <QObject>

// The variables macro scripts share across runs.
// Placeholder until the script API is built: only the current tool ($.tc)
// and the requested tool ($.tn) that the tool change sets.
class ScriptVars : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int currentTool() const { return m_currentTool; }
    int newTool() const { return m_newTool; }
    // The tool a tool-change macro is asked to install.
    void setNewTool(int tool) { m_newTool = tool; }
    // The tool now in the spindle, which is then also the requested one.
    void setTool(int tool)
    {
        m_currentTool = tool;
        m_newTool = tool;
    }

private:
    int m_currentTool = 0;
    int m_newTool = 0;
};
