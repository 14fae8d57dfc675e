#pragma once

#include <QWidget>

namespace controller {
class CncDataProvider;
namespace config {
class Config;
}
} // namespace controller

// The spindle page. The least the properties dialog needs until the page is
// built: it loads and saves nothing; gotoEncoder asks the dialog to show the
// settings of encoder n (from 1).
class CncPwmProperties : public QWidget
{
    Q_OBJECT
public:
    explicit CncPwmProperties(QWidget *parent = nullptr);

    void attach(controller::CncDataProvider *provider);
    void load(const controller::config::Config *source);
    void save(controller::config::Config *target);

signals:
    void gotoEncoder(int n);
};
