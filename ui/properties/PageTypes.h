#pragma once

// The controller's types the property pages take in their interfaces.
namespace controller {
class CncDataProvider;
class CncInfo;
namespace config {
class Config;
}
} // namespace controller
