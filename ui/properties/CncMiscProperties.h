#pragma once

#include "ui/properties/CncPropPage.h"

// The least the properties dialog needs until the page is built: a page of
// the dialog's loop that loads and saves nothing.
class CncMiscProperties : public CncPropPage
{
    Q_OBJECT
public:
    explicit CncMiscProperties(QWidget *parent = nullptr);
    void save(controller::config::Config *target) override;
};
