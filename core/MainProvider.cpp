/*
 * Keeps one process-wide pointer to the provider constructed last, cleared only when that same
 * provider is destroyed.
 */
#include "core/MainProvider.h"

namespace {
MainProvider *g_provider = nullptr;
}

MainProvider::MainProvider()
{
    g_provider = this;
}

MainProvider::~MainProvider()
{
    if (g_provider == this)
        g_provider = nullptr;
}

MainProvider *MainProvider::instance()
{
    return g_provider;
}
