/*
 * Lets code reach the controller's state objects without holding a Controller. Each generated
 * function asks appController() anew, views the result as a data provider and calls one getter on
 * it, giving null when there is no controller.
 */
#pragma once

#include "controller/Controller.h"
#include "core/MainProvider.h"

// Typed accessors of the controller's objects. Each reads the controller's
// slot at the moment of the call, so a replaced object is seen at once.
inline controller::CncDataProvider *appCncDataProvider()
{
    controller::Controller *c = appController();
    return c ? static_cast<controller::CncDataProvider *>(c) : nullptr;
}

// The CncStatus entry, for example, becomes appCncStatus(), which returns p->cncStatus(). Null can
// also come from the getter itself, so callers test the result.
#define QCNC_CONTROLLER_ACCESSOR(Type, name, getter) \
    inline Type *name() \
    { \
        controller::CncDataProvider *p = appCncDataProvider(); \
        return p ? p->getter() : nullptr; \
    }

// The functions land in the global namespace, so each type is written with its full qualification.
QCNC_CONTROLLER_ACCESSOR(controller::CncInfo, appCncInfo, cncInfo)
QCNC_CONTROLLER_ACCESSOR(controller::config::Config, appConfig, config)
QCNC_CONTROLLER_ACCESSOR(controller::CncStatus, appCncStatus, cncStatus)
QCNC_CONTROLLER_ACCESSOR(controller::ISendQueue, appSendQueue, sendQueue)
QCNC_CONTROLLER_ACCESSOR(controller::connection::Connection, appConnection, connection)
QCNC_CONTROLLER_ACCESSOR(controller::CncGrblParams, appCncGrblParams, cncGrblParams)
QCNC_CONTROLLER_ACCESSOR(controller::CoordinateSystem, appCoordinateSystem, coordinateSystem)
QCNC_CONTROLLER_ACCESSOR(controller::Axes, appAxes, axes)
QCNC_CONTROLLER_ACCESSOR(controller::WorkPosition, appWorkPosition, workPosition)
QCNC_CONTROLLER_ACCESSOR(controller::CncParserState, appCncParserState, cncParserState)

#undef QCNC_CONTROLLER_ACCESSOR
