#pragma once

// The toolkit-neutral way for non-UI code to ask the user.
// Placeholder until the dialogs for non-UI code are built.
class AUserInterface
{
public:
    virtual ~AUserInterface() = default;
};
