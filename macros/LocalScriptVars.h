#pragma once

#include "controller/config/ConfigProperties.h"

#include <QObject>
#include <QPointer>

namespace controller {
class CncDataProvider;
}

// The object through which a macro's script reaches the program; the script
// engine of a macro run registers it as the global "$".
// So far it carries only the controller configuration ("$.params"); the
// sending, the dialogs and the other machine state join it with the macro
// executor.
class LocalScriptVars : public QObject
{
    Q_OBJECT
    Q_PROPERTY(controller::config::ConfigProperties *params READ params CONSTANT)
public:
    // Reads the configuration of the provider, or of the application's
    // controller when none is given. The owner is the run's executor.
    explicit LocalScriptVars(QObject *owner = nullptr, controller::CncDataProvider *provider = nullptr);

    // The configuration properties, a child of this object; null when there
    // is no configuration to read, so that a script gets a script error
    // rather than a failing read.
    controller::config::ConfigProperties *params() const { return m_params; }

private:
    QPointer<controller::config::ConfigProperties> m_params;
};
