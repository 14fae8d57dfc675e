#pragma once

namespace controller {
class Axis;
}

// What the tools dialog tells its pages of the connected controller's tool
// change: the type (0 disabled, 1 automatic, 2 manual), the axis that turns
// a carousel (null for none) and whether the magazine is a carousel. Asked
// afresh at every use.
class AtcParamsProvider
{
public:
    virtual ~AtcParamsProvider() = default;
    virtual int atcType() = 0;
    virtual controller::Axis *rotaryAxis() = 0;
    virtual bool isCarousel() = 0;
};

// The tools dialog as its pages reach it.
class IAtcDialog : public AtcParamsProvider
{
public:
    // Makes the row of the dialog's page list current (4: "Tool holders").
    virtual void selectPage(int row) = 0;
};
