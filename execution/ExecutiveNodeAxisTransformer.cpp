/*
 * Collects the axes of the selected nodes into one letter-to-axes map and swaps it into the
 * executor's pipeline. The old mapping is taken out in either case, and the new one goes in only
 * if it changes something.
 */
#include "execution/ExecutiveNodeAxisTransformer.h"

#include "core/MainProvider.h"
#include "execution/IExecutiveNodeAxes.h"
#include "controller/run/StringExecutor.h"

void ExecutiveNodeAxisTransformer::addAxis(const QString &letter, const QString &axisName)
{
    const QString key = letter.toUpper().trimmed();
    const QString name = axisName.toUpper().trimmed();
    if (key.isEmpty() || name.isEmpty())
        return;
    // Targets add up in one string: X axes named X and A on two nodes give "XA", and a second "a"
    // adds nothing.
    QString &targets = m_axisMap[key];
    if (!targets.contains(name))
        targets += name;
}

bool ExecutiveNodeAxisTransformer::isIdentity() const
{
    for (auto it = m_axisMap.constBegin(); it != m_axisMap.constEnd(); ++it) {
        if (it.key() != it.value())
            return false;
    }
    return true;
}

void installExecutiveNodeAxisTransformer(StringExecutor *executor, const QList<int> &nodeIds)
{
    MainProvider *provider = MainProvider::instance();
    // Without a provider every id is skipped, the map stays empty and the call just removes the
    // old mapping.
    installExecutiveNodeAxisTransformer(executor, nodeIds, provider ? provider->executiveNodeAxes() : nullptr);
}

void installExecutiveNodeAxisTransformer(StringExecutor *executor, const QList<int> &nodeIds,
                                         const IExecutiveNodeAxes *nodes)
{
    if (!executor)
        return;
    auto *transformer = new ExecutiveNodeAxisTransformer;
    for (int id : nodeIds) {
        const std::optional<IExecutiveNodeAxes::Axes> axes = nodes ? nodes->nodeAxes(id) : std::nullopt;
        if (!axes)
            continue;
        transformer->addAxis(QStringLiteral("X"), axes->x);
        transformer->addAxis(QStringLiteral("Y"), axes->y);
        transformer->addAxis(QStringLiteral("Z"), axes->vertical);
    }
    removeExecutiveNodeAxisTransformers(executor);
    // The executor never received this object, so it has to be deleted here.
    if (transformer->isIdentity())
        delete transformer;
    else
        executor->addTransformer(transformer);
}

void removeExecutiveNodeAxisTransformers(StringExecutor *executor)
{
    if (!executor)
        return;
    executor->pipeline().removeTransformers(
        [](CmdTransformer *t) { return qobject_cast<ExecutiveNodeAxisTransformer *>(t) != nullptr; });
}
