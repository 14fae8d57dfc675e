// The lines the board sends, as the controller receives them: status reports,
// "$$" configuration lines, errors, alarms, messages and parser states. Each
// line of the input goes through the controller's response dispatch; the
// whole input is also read as the answer to "$$" and as parser states.

#include "FuzzSupport.h"
#include "controller/CncParserState.h"
#include "controller/CncStatus.h"
#include "controller/CommandCategory.h"
#include "controller/Controller.h"
#include "controller/MainResponseHandler.h"
#include "controller/config/Config.h"

#include <QStringList>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

controller::Controller *theController = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::initialize(argc, argv);
    // One controller for every input, as in the program: the state that
    // earlier lines leave behind is part of what is tried.
    theController = new controller::Controller();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QStringList lines = text.split(QLatin1Char('\n'));

    controller::CncStatus *status = theController->cncStatus();
    status->setAnalogChannelCount(lines.size() % 3 == 0 ? 0 : lines.size());
    controller::CncParserState parserState;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        theController->responseHandler()->handleResponseLine(line);
        const error::Error error = error::CommandCategory::parse(line);
        if (error.isError())
            error.message();
        parserState.parseParserState(line);
    }
    FUZZ_CHECK(status->adcValues().size() <= controller::CncStatus::maxAnalogChannels, "%d analog values",
               int(status->adcValues().size()));

    // The answer to "$$", merged into the controller's configuration as a
    // read does it, and what the program derives from it.
    const std::unique_ptr<controller::config::Config> read(controller::config::newParsedConfig(lines, nullptr));
    const controller::config::Config fromBoard(true, nullptr, read->values());
    controller::config::Config *config = theController->config();
    config->merge(fromBoard, true);
    const double delay = config->stopDelayMs();
    FUZZ_CHECK(delay >= 1000.0, "stop delay %g", delay);
    config->accelerations();
    config->maxRates();
    config->travelResolutions();

    // Posted follow-ups (a reset seen in a banner, deferred deletions).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return 0;
}
