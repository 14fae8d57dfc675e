/*
 * Attaches to each new application session a tool-mode follower it owns.
 */
#include "app/CncSession.h"

#include "app/ToolConsistency.h"

AppCncSession::AppCncSession(controller::Controller *controller, MainSettings *settings)
    : CncSession(controller)
    , m_settings(settings)
{
    new SessionToolConsistency(this);
}
