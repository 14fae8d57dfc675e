#pragma once

#include "widgets/TouchMouseFilter.h"

#include <QApplication>
#include <QTouchDevice>
#include <QTest>

#include <memory>

namespace testsupport {

// A QApplication that offers every event to a touch mouse filter, as the
// program's application object does; for tests of touch on real widgets.
// The filter can be replaced between tests so that no state (a tap that
// would make the next one a double click) leaks from one to the next.
class TouchApplication : public QApplication
{
public:
    TouchApplication(int &argc, char **argv)
        : QApplication(argc, argv)
        , filter(std::make_unique<TouchMouseFilter>())
        , touchScreen(QTest::createTouchDevice(QTouchDevice::TouchScreen))
    {
    }

    // For a test class that makes its own application: one made with the
    // test program's name and no arguments.
    static std::unique_ptr<TouchApplication> create()
    {
        static int argc = 1;
        static char name[] = "tst";
        static char *argv[] = {name, nullptr};
        return std::make_unique<TouchApplication>(argc, argv);
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        return filter->notify(receiver, event, [this](QObject *r, QEvent *e) { return QApplication::notify(r, e); });
    }

    void resetFilter() { filter = std::make_unique<TouchMouseFilter>(); }

    std::unique_ptr<TouchMouseFilter> filter;
    QTouchDevice *touchScreen;
};

} // namespace testsupport
