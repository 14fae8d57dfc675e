#pragma once

#include <QString>

#include <optional>

// The axes of the machine's working heads (executive nodes) by node id, as
// the axis mapping of a program reads them. The node manager implements it;
// the application offers it through MainProvider::executiveNodeAxes.
class IExecutiveNodeAxes
{
public:
    // The axis names (upper case); empty for an axis the node lacks.
    struct Axes
    {
        QString x;
        QString y;
        QString vertical;
    };

    virtual ~IExecutiveNodeAxes() = default;
    // None when there is no node with the id.
    virtual std::optional<Axes> nodeAxes(int id) const = 0;
};
