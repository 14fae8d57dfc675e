#pragma once

#include <QString>

namespace controller {

// Whether a received line is the firmware's start-up banner: it begins with
// "Grbl" (any case), or holds "DRAVLIN" followed by a version ("DRAVLIN 4.4.40").
bool isFirmwareBanner(const QString &line);

} // namespace controller
