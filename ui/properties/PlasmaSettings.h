#pragma once

#include "ui/properties/PropertyBasePage.h"

#include <QWidget>

namespace controller {
class CncDataProvider;
namespace config {
class Config;
}
} // namespace controller

// The least the properties dialog needs until the page is built: it loads
// nothing and its save writes nothing and accepts.
class PlasmaSettings : public QWidget, public PropertyBasePage
{
    Q_OBJECT
public:
    explicit PlasmaSettings(QWidget *parent = nullptr);

    void attach(controller::CncDataProvider *provider);
    // False when the page refuses its port choices; nothing is then written.
    bool save(controller::config::Config *target);
    QString usedPortName(const QString &port) const override;
};
