#pragma once

#include <QObject>

// The parser state that macros read as "$.gc": what the controller's parser
// state and the tool control last reported.
// Only what the program writes into it before the macros are built: the
// spindle speed that the tool control accepted.
class ParserState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int spindleSpeed() const { return m_spindleSpeed; }
    void setSpindleSpeed(int speed) { m_spindleSpeed = speed; }

private:
    int m_spindleSpeed = 0;
};

// The state behind the macro API, shared by the main window, the executors
// and the tool control (the third service of MainProviderInheritable).
// Only its parser state until the macros are built.
class ScriptVars : public QObject
{
    Q_OBJECT
public:
    explicit ScriptVars(QObject *parent = nullptr) : QObject(parent), m_parserState(new ParserState(this)) {}

    ParserState *parserState() const { return m_parserState; }

private:
    ParserState *m_parserState;
};
