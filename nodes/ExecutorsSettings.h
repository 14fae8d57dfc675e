#pragma once

#include "controller/Tool.h"

#include <QList>
#include <QObject>
#include <QStringList>

class SettingsBase;

namespace executivenode {
class ExecutiveNode;
}

// The storage of executive nodes in the table "executive_node" of
// "config.db". Stateless: made on the stack for one operation.
//
// A row belongs to one controller (its "controllers" row). Axes are stored
// by name and found again in the connected controller's axes; a name it
// lacks gives no rotary axis and the default X, Y and vertical axes. Only a
// pneumatic row's pin, actions and bindings are read (a binding by its row
// id, its macro as the binding's first); any other driver type loads as a
// stepper. NULL or 0 limits read as the record's defaults. Failed
// statements are logged by the database object.
//
// What a row holds that no editor would have stored is damage, and reaches
// no board: a zero offset with a component that is no finite number or
// lies beyond machine::maxReach reads as all zeros (it becomes a G92 line
// when the head is made active), and a spindle or power limit beyond its
// field's range (read in 64 bits: "4294967297" is no 1) as its default.
// Each is named in the faults, for the operator; the row keeps what it holds
// until the head is saved again.
class ExecutorsSettings : public QObject
{
    Q_OBJECT
public:
    explicit ExecutorsSettings(QObject *parent = nullptr);

    // The controller's nodes in ascending id (the order that decides the
    // fallback node and every list): new objects without parent, owned by
    // the caller. Tangential blade nodes and nodes of no type are left out
    // unless the advanced mode is on; their rows stay.
    // Damaged values, one text each, are added to the faults when given.
    QList<executivenode::ExecutiveNode *> load(int controllerId, QStringList *faults = nullptr) const;

    // The ranges of the limits, those of the editor's fields.
    static constexpr int maxLimit = 100000;
    static constexpr int maxLowerLimit = 99999;
    // Inserts a new node (id 0) and gives it the row id, or updates its row;
    // returns the id. A node whose driver is not pneumatic first loses the
    // macros and bindings its driver still names. Null database: the
    // application's.
    int save(executivenode::ExecutiveNode *node, int controllerId, SettingsBase *database = nullptr) const;
    // Deletes the node's row, then its driver's macros and bindings.
    void deleteNode(executivenode::ExecutiveNode *node) const;
    // Deletes the macros and command bindings the node's driver names.
    void deleteNodeMacros(executivenode::ExecutiveNode *node) const;

    static bool isNodeTypeAllowed(controller::Tool::ToolType type);
};
