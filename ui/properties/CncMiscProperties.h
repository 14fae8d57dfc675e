#pragma once

#include "ui/properties/CncPropPage.h"

namespace Ui {
class CncMiscProperties;
}

// The miscellaneous page: the cutter radius compensation mode on start-up
// ($461), five options that are bits of MISC_SETTINGS ($457: G43 on
// start-up, inverted arc direction in G18, the G4 and G82 delay units,
// spindle reversal on the SPD signal), the PWM frequency ($33) and the
// spindle and laser control ($455). Bits of $457 the page does not show are
// kept: the save reads $457 from the configuration it writes into; one
// without $457 keeps it unwritten, with a warning, and gets the other keys.
class CncMiscProperties : public CncPropPage
{
    Q_OBJECT
public:
    explicit CncMiscProperties(QWidget *parent = nullptr);
    ~CncMiscProperties() override;

    void save(controller::config::Config *target) override;
    void load(const controller::config::Config *source) override;

    Ui::CncMiscProperties *form() const { return ui; }

private:
    Ui::CncMiscProperties *ui;
};
