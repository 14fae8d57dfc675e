#pragma once

#include <QObject>

class AOverridingValue;

// The seven override values the panels set and show. Each is null until the
// owner has been given its services.
class IOverriding : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AOverridingValue *feed() const = 0;
    virtual AOverridingValue *rapid() const = 0;
    virtual AOverridingValue *spindle() const = 0;
    virtual AOverridingValue *thcRate() const = 0;
    virtual AOverridingValue *thcMinFeedRate() const = 0;
    virtual AOverridingValue *thcMinHeight() const = 0;
    virtual AOverridingValue *thcMaxHeight() const = 0;
};
