#pragma once

#include "core/GenericWrapper.h"

namespace controller {

class CncInfo;
class CncStatus;
class ISendQueue;
class CncGrblParams;
class CoordinateSystem;
class Axes;
class WorkPosition;
class CncParserState;
namespace config {
class Config;
}
namespace connection {
class Connection;
}

// The ten slots through which every part reaches the controller's objects.
// Declaration order is registration order, which gives each slot its index;
// code that addresses the board information as the first slot relies on it.
// The slots never own their objects.
class CncDataProvider : public GenericWrapperStorage
{
public:
    CncDataProvider() = default;
    ~CncDataProvider() override = default;

    GenericWrapper<CncInfo> cncInfoSlot{this};
    GenericWrapper<config::Config> configSlot{this};
    GenericWrapper<CncStatus> cncStatusSlot{this};
    GenericWrapper<ISendQueue> sendQueueSlot{this};
    GenericWrapper<connection::Connection> connectionSlot{this};
    GenericWrapper<CncGrblParams> cncGrblParamsSlot{this};
    GenericWrapper<CoordinateSystem> coordinateSystemSlot{this};
    GenericWrapper<Axes> axesSlot{this};
    GenericWrapper<WorkPosition> workPositionSlot{this};
    GenericWrapper<CncParserState> cncParserStateSlot{this};

    CncInfo *cncInfo() const { return cncInfoSlot.get(); }
    config::Config *config() const { return configSlot.get(); }
    CncStatus *cncStatus() const { return cncStatusSlot.get(); }
    ISendQueue *sendQueue() const { return sendQueueSlot.get(); }
    connection::Connection *connection() const { return connectionSlot.get(); }
    CncGrblParams *cncGrblParams() const { return cncGrblParamsSlot.get(); }
    CoordinateSystem *coordinateSystem() const { return coordinateSystemSlot.get(); }
    Axes *axes() const { return axesSlot.get(); }
    WorkPosition *workPosition() const { return workPositionSlot.get(); }
    CncParserState *cncParserState() const { return cncParserStateSlot.get(); }
};

// A provider with empty slots that reads through to another provider. The
// links point at slots, not objects, so an object set in the source later is
// seen at once.
class CncDataProxyProvider : public CncDataProvider
{
public:
    // Linked later (the controller links itself to its implementation).
    CncDataProxyProvider() = default;
    explicit CncDataProxyProvider(CncDataProvider *source) { linkTo(source); }
    ~CncDataProxyProvider() override = default;
};

} // namespace controller
