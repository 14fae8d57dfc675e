#pragma once

#include <QWidget>

namespace controller {
class CncDataProvider;
namespace config {
class Config;
}
} // namespace controller

// The I/O signals page. The least the properties dialog needs until the
// page is built: it loads and saves nothing.
class CncIOProperties : public QWidget
{
    Q_OBJECT
public:
    explicit CncIOProperties(QWidget *parent = nullptr);

    void attach(controller::CncDataProvider *provider);
    void load(const controller::config::Config *source);
    void save(controller::config::Config *target);
};
