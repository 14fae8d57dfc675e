#pragma once

#include <QString>
#include <QVariant>

class QScriptValue;

// A script value as a plain value that owns nothing of the run which made
// it: what $.savevar keeps for later runs and for the next start. Numbers,
// texts, booleans, dates and regular expressions stay as they are; arrays
// become lists and objects maps of their properties, element by element;
// an object of the program ($.wc, $.gc, ...) becomes the map of its
// properties at this moment, never a pointer to it, since the run's objects
// are deleted with the run. undefined and null give an invalid value (the
// variable is removed).
//
// What cannot be copied is refused: a function, an object of the program
// whose property is neither plain nor an object, and values nested deeper
// than maxDepth (an object that refers to itself). The result is then an
// invalid value and error tells what was refused.
namespace plain_value {

constexpr int maxDepth = 32;

QVariant fromScript(const QScriptValue &value, QString *error);

// A variant holds only plain values (lists and maps of them included).
bool isPlain(const QVariant &value);

} // namespace plain_value
