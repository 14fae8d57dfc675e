/*
 * Hands a link to the replacement function when one is set, and to the desktop's handler
 * otherwise.
 */
#include "ui/UrlOpener.h"

#include <QDesktopServices>

namespace {
UrlOpener::Function &function()
{
    static UrlOpener::Function f;
    return f;
}
} // namespace

bool UrlOpener::open(const QUrl &url)
{
    if (function())
        return function()(url);
    return QDesktopServices::openUrl(url);
}

void UrlOpener::setFunction(Function f)
{
    function() = std::move(f);
}
