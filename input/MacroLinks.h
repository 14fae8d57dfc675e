#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// What the input devices need of the user macros, in one place: the owner
// of a hot key (the hot-keys editors refuse a key a macro uses), the user
// macros a gamepad button may run, and the request to run one.
namespace macro_links {

struct KeyOwner
{
    QString name; // the macro's name; empty when no macro uses the key
    QString key;  // the key as the macro has it
};

// The first macro, in the macro manager's order, with a hot key equal to a
// key of the text.
KeyOwner findKeyOwner(const QString &keyText);

struct MacroChoice
{
    QUuid id;
    QString name;
};

// The current controller's user macros, in the macro manager's order.
QList<MacroChoice> userMacros();

// Whether a user macro with the id exists now.
bool hasUserMacro(const QUuid &id);

// Emits the macro's executeMacro with its braced id, which the macro panel
// answers as a click of its button (run it, or stop the running macro);
// false when no such macro exists.
bool executeMacro(const QUuid &id);

} // namespace macro_links
