#pragma once

#include <QUrl>

#include <functional>

// Opens files and links with the desktop's handler. Tests put a recording
// function in place of the desktop, so that nothing is launched.
namespace UrlOpener {
using Function = std::function<bool(const QUrl &url)>;
// False when the desktop could not open it.
bool open(const QUrl &url);
// An empty function restores the desktop's handler.
void setFunction(Function function);
} // namespace UrlOpener
