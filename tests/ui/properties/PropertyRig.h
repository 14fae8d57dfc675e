#pragma once

// What the controller property pages and rows need of the program, without a
// board on the line: a real controller (not connected) as the data provider
// and the application's controller, whose board information and
// configuration the test sets, and the properties dialog's batch: a clone of
// the controller's configuration, one change scope around the saves, and the
// difference it reports.

#include "controller/Axes.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "tests/support/TestMainProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace proptest {

using controller::config::Config;
using controller::config::ConfigChangeScope;

struct BoardRig
{
    testsupport::TestMainProvider main;
    std::unique_ptr<controller::Controller> controller = std::make_unique<controller::Controller>();

    BoardRig() { main.controllerObject = controller.get(); }

    controller::CncInfo &info() { return *controller->cncInfo(); }
    Config &config() { return *controller->config(); }
    controller::CncDataProvider *provider() { return controller.get(); }

    // The keys change in the controller's configuration as after a read:
    // one change reports the keys whose values differ.
    void setKeys(const QMap<int, QString> &values)
    {
        const Config incoming(true, nullptr, values);
        config().merge(incoming, false);
    }
    QString key(int key) { return config().values().value(key); }

    // A configuration outside the controller holding only these keys.
    static std::unique_ptr<Config> difference(const QMap<int, QString> &values)
    {
        return std::make_unique<Config>(true, nullptr, values);
    }

    // A clone of the controller's configuration, owned by the caller.
    std::unique_ptr<Config> clone()
    {
        std::unique_ptr<Config> copy(config().clone());
        copy->setParent(nullptr);
        return copy;
    }
};

// The properties dialog's batch: the saves write into a fresh clone inside
// one change scope. What the clone reported, and the clone.
struct Batch
{
    std::unique_ptr<Config> working;
    QList<Config::SPtr> reports;

    Config::SPtr difference() const { return reports.isEmpty() ? Config::SPtr() : reports.last(); }
    // The keys of the difference, "key=value" in key order; empty for none.
    QStringList changes() const
    {
        QStringList list;
        if (Config::SPtr d = difference()) {
            for (auto it = d->values().constBegin(); it != d->values().constEnd(); ++it)
                list << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        }
        return list;
    }
};

// Runs the saves into a clone of the configuration. With inScope false the
// saves run without the batch's scope, each write reporting on its own.
inline Batch runBatch(Config &source, const std::function<void(Config *)> &saves, bool inScope = true)
{
    Batch batch;
    batch.working.reset(source.clone());
    batch.working->setParent(nullptr);
    QObject::connect(batch.working.get(), &Config::changed,
                     [&batch](const Config::SPtr &difference) { batch.reports << difference; });
    if (inScope) {
        ConfigChangeScope scope(*batch.working);
        saves(batch.working.get());
    } else {
        saves(batch.working.get());
    }
    QObject::disconnect(batch.working.get(), &Config::changed, nullptr, nullptr);
    return batch;
}

// A folder the screenshots stay in after the test, beside the test program.
inline QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

inline bool saveScreenshot(QWidget *widget, const QString &name)
{
    return widget->grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace proptest
