#pragma once

#include "ui/properties/PageTypes.h"

#include <QWidget>

// Base of the controller property pages that the properties dialog drives
// in one loop over its page stack (the network and miscellaneous pages).
//
// A page shows a group of the controller's numbered settings. It loads from
// a configuration that is either the controller's whole configuration or a
// difference holding only the keys that changed: a load touches only the
// widgets whose keys are present. It saves into the dialog's working copy
// by the value rules of PropertyValues.h; the dialog wraps all saves of one
// OK or Apply in a single change scope, so they give one difference.
//
// A save must be repeatable: the same widgets write the same texts and
// touch nothing but the target (the dialog compares a save with one made
// right after the load to tell fields the operator edited from fields that
// only clamp or round the stored value).
class CncPropPage : public QWidget
{
    Q_OBJECT
public:
    explicit CncPropPage(QWidget *parent = nullptr);

    // Writes every key of the page into the target.
    virtual void save(controller::config::Config *target) = 0;
    // Sets the widgets of the keys the source holds; the base does nothing.
    virtual void load(const controller::config::Config *source);

    // Keeps the provider, follows every change of the controller's
    // configuration with a load of the difference and loads the whole
    // configuration once. Each call makes one more connection: call it once.
    void attach(controller::CncDataProvider *provider);
    // Null until attached.
    controller::CncDataProvider *provider() const { return m_provider; }
    void reload(const controller::config::Config *config) { load(config); }

private:
    controller::CncDataProvider *m_provider = nullptr;
};
