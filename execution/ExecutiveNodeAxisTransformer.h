#pragma once

#include "execution/CmdAxisTransformer.h"

#include <QList>

class IExecutiveNodeAxes;
class StringExecutor;

// The axis mapping of the executive nodes selected for a program: the
// program's X, Y and Z drive the X, Y and vertical axes of every selected
// node. An executor has at most one of these; installing a new one replaces
// it.
class ExecutiveNodeAxisTransformer : public CmdAxisTransformer
{
    Q_OBJECT
public:
    explicit ExecutiveNodeAxisTransformer(QObject *parent = nullptr) : CmdAxisTransformer(parent) {}

    // Adds the axis to the letter's targets, once; blank names are ignored.
    void addAxis(const QString &letter, const QString &axisName);
    // Nothing would change: no entry, or every letter maps to itself alone.
    bool isIdentity() const;
};

// Replaces the executor's node mapping by the one of the listed nodes (ids
// without a node are skipped); a mapping that changes nothing leaves the
// executor without one. The nodes are looked up in the application's node
// axes, or in the given ones.
void installExecutiveNodeAxisTransformer(StringExecutor *executor, const QList<int> &nodeIds);
void installExecutiveNodeAxisTransformer(StringExecutor *executor, const QList<int> &nodeIds,
                                         const IExecutiveNodeAxes *nodes);
// Removes and deletes the executor's node mappings; other transformers keep
// their places.
void removeExecutiveNodeAxisTransformers(StringExecutor *executor);
