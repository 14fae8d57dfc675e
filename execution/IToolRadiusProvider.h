#pragma once

#include <QObject>

#include <optional>

// Where cutter radius correction takes the radius of a tool from.
class IToolRadiusProvider : public QObject
{
    Q_OBJECT
public:
    explicit IToolRadiusProvider(QObject *parent = nullptr) : QObject(parent) {}

    // Millimetres; none when the tool is not known.
    virtual std::optional<float> radius(int tool) = 0;
};
