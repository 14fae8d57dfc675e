/*
 * Sends a head's macro script when it is switched in or out and keeps the list that stops a
 * repeated activation; both ways go through sendScript, which does nothing without an application
 * or controller.
 */
#include "nodes/ToolModeChanger.h"

#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "macros/Macro.h"
#include "nodes/ExecutiveNode.h"

ToolModeChanger::ToolModeChanger(QObject *parent)
    : QObject(parent)
{
}

void ToolModeChanger::activate(executivenode::ExecutiveNode *node)
{
    if (!node || m_activatedNodes.contains(node))
        return;
    // Listed before the macro is looked up, so a node without one counts as activated too.
    m_activatedNodes << node;
    disconnect(node, nullptr, this, nullptr);
    // The list holds bare pointers, so a destroyed node has to leave it; the disconnect before
    // keeps this to one connection per node.
    connect(node, &QObject::destroyed, this, [this, node]() { m_activatedNodes.removeOne(node); });
    const executivenode::ToolDriver *driver = node->toolDriver();
    const Macro *macro = driver ? driver->activationMacro() : nullptr;
    if (macro)
        sendScript(macro->script());
}

void ToolModeChanger::deactivate(executivenode::ExecutiveNode *node)
{
    if (!node)
        return;
    m_activatedNodes.removeOne(node);
    disconnect(node, nullptr, this, nullptr);
    const executivenode::ToolDriver *driver = node->toolDriver();
    const Macro *macro = driver ? driver->deactivationMacro() : nullptr;
    if (macro)
        sendScript(macro->script());
}

void ToolModeChanger::sendScript(const QString &script)
{
    if (controller::Controller *c = MainProvider::instance() ? appController() : nullptr)
        c->sendLines(script, controller::command::TCommandContext());
}
