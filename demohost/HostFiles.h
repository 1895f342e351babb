#pragma once
// Where the stand-in host finds its files: the configuration beside the DLL (or named by
// PELMORA_DEMOHOST_CONFIG), and the company databases relative to the configuration's folder.
#include <memory>
#include <string>

#include "demohost/HostConfig.h"

namespace pelmora::demohost {

inline constexpr wchar_t kConfigFileName[] = L"VeskDemoHost.ini";
inline constexpr wchar_t kConfigVariable[] = L"PELMORA_DEMOHOST_CONFIG";

struct LoadedConfig {
    HostConfig config;
    std::wstring path;
    std::wstring folder;  // without a trailing backslash
};

// The folder of the module (DLL or program) that holds this code.
std::wstring ModuleFolder();
std::wstring ModulePath();

// The configuration's path: the variable's value when it is set, else the file beside the module.
std::wstring ConfigPath();

// Reads and parses the configuration. Throws HostError (kErrorConfig) naming the file and,
// for a malformed one, the line.
std::shared_ptr<const LoadedConfig> LoadConfig();

// A database named in the configuration: relative names from the configuration's folder.
std::wstring DatabasePath(const LoadedConfig& config, const std::wstring& database);

bool FileExists(const std::wstring& path);

}  // namespace pelmora::demohost
